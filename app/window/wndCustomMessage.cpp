#include "wndCustomMessage.h"

#include "DesignFrame.h"
#include "WrappedText.h"

#include "app/BoxKeyGuard.h"
#include "app/QtText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The designed client area and the places of the controls in it.
constexpr int designedWidth = 378;
constexpr int designedHeight = 200;
constexpr int textTop = 72;
constexpr int textHeight = 57;
constexpr int buttonTop = 136;

QFont sansFont(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

template <typename Label>
Label* messageLabel(QWidget* owner, int top, int height, const char* text, const QFont& font) {
    auto* label = new Label(owner);
    label->setText(QString::fromUtf8(text));
    label->setGeometry(0, top, designedWidth - 1, height);
    label->setFont(font);
    return label;
}

} // namespace

TfrmMessage::TfrmMessage(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("Message"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(sansFont(24, true));
    setFixedSize(designedWidth, designedHeight);
    lblMessage1 = messageLabel<QLabel>(this, 0, 65, "Message 1", sansFont(32, true));
    lblMessage1->setAlignment(Qt::AlignCenter);
    lblMessage1->setTextFormat(Qt::PlainText);
    lblMessage2 =
        messageLabel<TWrappedText>(this, textTop, textHeight, "Message 2", sansFont(16, false));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(120, buttonTop, 137, 41);
    btnClose->setFont(sansFont(13, true));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(btnClose); });
    // The operator may still be pressing keys for the run when it ends.
    acceptDeliberateKeysOnly(this);
}

void TfrmMessage::btnCloseClick(QObject*) {
    close();
}

void TfrmMessage::fitText() {
    QSize room(designedWidth, designedHeight);
    if (const QScreen* display = screen()) {
        // The window system's frame is not known before the window is shown: the design's.
        const QSize area = display->availableGeometry().size();
        room = QSize(dialogFrame.clientWidth(area.width()), dialogFrame.clientHeight(area.height()))
                   .expandedTo(room);
    }
    const int roomForText = room.height() - (designedHeight - textHeight);
    int width = designedWidth;
    int needed = lblMessage2->heightForWidth(width - 1);
    if (needed > roomForText) {
        width = room.width();
        needed = lblMessage2->heightForWidth(width - 1);
    }
    const int extra = std::clamp(needed - textHeight, 0, roomForText - textHeight);
    setFixedSize(width, designedHeight + extra);
    lblMessage1->setGeometry(0, 0, width - 1, lblMessage1->height());
    lblMessage2->setGeometry(0, textTop, width - 1, textHeight + extra);
    btnClose->move((width - btnClose->width()) / 2, buttonTop + extra);
}

void showResultMessage(TColor colour1, TColor colour2, KELMO::Str caption, KELMO::Str line1,
                       KELMO::Str line2) {
    TfrmMessage form;
    form.setWindowTitle(toQ(caption));
    form.lblMessage1->setText(toQ(line1));
    form.lblMessage2->setText(toQ(line2));
    setFontColor(form.lblMessage1, colour1);
    setFontColor(form.lblMessage2, colour2);
    form.fitText();
    form.exec();
}
