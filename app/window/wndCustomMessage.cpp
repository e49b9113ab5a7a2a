#include "wndCustomMessage.h"

#include "app/QtText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace {

QFont sansFont(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* messageLabel(QWidget* owner, int top, int height, const char* text, const QFont& font) {
    auto* label = new QLabel(QString::fromUtf8(text), owner);
    label->setGeometry(0, top, 377, height);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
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
    setFixedSize(378, 200);
    lblMessage1 = messageLabel(this, 0, 65, "Message 1", sansFont(32, true));
    lblMessage2 = messageLabel(this, 72, 57, "Message 2", sansFont(16, false));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(120, 136, 137, 41);
    btnClose->setFont(sansFont(13, true));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(btnClose); });
}

void TfrmMessage::btnCloseClick(QObject*) {
    close();
}

void showResultMessage(TColor colour1, TColor colour2, KELMO::Str caption, KELMO::Str line1,
                       KELMO::Str line2) {
    TfrmMessage form;
    form.setWindowTitle(toQ(caption));
    form.lblMessage1->setText(toQ(line1));
    form.lblMessage2->setText(toQ(line2));
    setFontColor(form.lblMessage1, colour1);
    setFontColor(form.lblMessage2, colour2);
    form.exec();
}
