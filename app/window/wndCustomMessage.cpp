/*
 * Shows a modal result message with a heading, a wrapped text and a Close button, sized to its
 * text and the screen. The constructor lays the controls out as designed; showResultMessage then
 * sets texts and colours, calls fitText and runs the dialog. fitText asks arrange for the heights
 * that fit a given width and applies them, so it has to come after the texts are set.
 */
#include "wndCustomMessage.h"

#include "WrappedText.h"

#include "app/BoxKeyGuard.h"
#include "app/DesignFrame.h"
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
constexpr int wordHeight = 65;
constexpr int gap = 7;
constexpr int textHeight = 57;
constexpr int buttonHeight = 41;
// What the design leaves below the button: 200 - (65 + 7 + 57 + 7 + 41) = 23.
constexpr int bottomMargin = designedHeight - (wordHeight + gap + textHeight + gap + buttonHeight);

QFont sansFont(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The label becomes a child of owner, which deletes it. Label is a parameter because the two lines
// of the message need different label classes.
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
    lblMessage1 = messageLabel<QLabel>(this, 0, wordHeight, "Message 1", sansFont(32, true));
    lblMessage1->setAlignment(Qt::AlignCenter);
    // Without this QLabel would guess the format, and a text that looks like markup would be
    // rendered as rich text.
    lblMessage1->setTextFormat(Qt::PlainText);
    lblMessage2 = messageLabel<TWrappedText>(this, wordHeight + gap, textHeight, "Message 2",
                                             sansFont(16, false));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(120, wordHeight + gap + textHeight + gap, 137, buttonHeight);
    btnClose->setFont(sansFont(13, true));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(btnClose); });
    // The operator may still be pressing keys for the run when it ends.
    acceptDeliberateKeysOnly(this);
}

// Closing the dialog ends the exec() in showResultMessage.
void TfrmMessage::btnCloseClick(QObject*) {
    close();
}

// Works out the heights for one width without touching the controls, so fitText can try a second
// width before it applies anything.
TfrmMessage::Arrangement TfrmMessage::arrange(int width, int roomHeight) const {
    // Measured one pixel narrower than the dialog, the width fitText gives the label; otherwise
    // the text could wrap differently from what was measured.
    const int needed = lblMessage2->heightForWidth(width - 1);
    Arrangement a{width,        wordHeight,   std::max(textHeight, needed),
                  buttonHeight, bottomMargin, true};
    // Zero or negative when everything fits, and then giveUp takes nothing.
    int excess = a.word + gap + a.text + gap + a.button + a.bottom - roomHeight;
    // A screen lower than the design: the room the design leaves is given up
    // first, the text's own last.
    const auto giveUp = [&excess](int& piece, int least) {
        // The inner max keeps the upper bound from going below zero, which std::clamp does not
        // allow, when a piece is already smaller than its least height.
        const int taken = std::clamp(excess, 0, std::max(0, piece - least));
        piece -= taken;
        excess -= taken;
    };
    // For example, a text needing 80 in a room of 200 gives 65 + 7 + 80 + 7 + 41 + 23 = 223, an
    // excess of 23. The text has nothing to spare here, so the heading gives up as much of the 23
    // as its font height allows, then the bottom margin and the button.
    giveUp(a.text, needed);
    giveUp(a.word, lblMessage1->fontMetrics().height());
    giveUp(a.bottom, gap);
    giveUp(a.button, std::min(buttonHeight, btnClose->sizeHint().height()));
    // Only now is the text cut below what it needs, down to one line at the least.
    giveUp(a.text, lblMessage2->fontMetrics().lineSpacing());
    a.textWhole = a.text >= needed;
    return a;
}

void TfrmMessage::fitText() {
    // The designed size stands in for the room when no screen is known.
    QSize room(designedWidth, designedHeight);
    if (const QScreen* display = screen()) {
        // The window system's frame is not known before the window is shown: the design's.
        const QSize area = display->availableGeometry().size();
        room =
            QSize(dialogFrame.clientWidth(area.width()), dialogFrame.clientHeight(area.height()));
    }
    // As designed where the text and the screen allow; lower first, then as wide as the screen.
    Arrangement a = arrange(std::min(designedWidth, room.width()), room.height());
    // A wider dialog wraps the text into fewer lines, so this second try is made only when the
    // text was cut and the screen has width left.
    if (!a.textWhole && room.width() > a.width) a = arrange(room.width(), room.height());
    setFixedSize(a.width, a.word + gap + a.text + gap + a.button + a.bottom);
    lblMessage1->setGeometry(0, 0, a.width - 1, a.word);
    lblMessage2->setGeometry(0, a.word + gap, a.width - 1, a.text);
    // Only the button's height varies; at the designed width it is centred at (378 - 137) / 2 =
    // 120, its designed place.
    btnClose->setGeometry((a.width - btnClose->width()) / 2, a.word + gap + a.text + gap,
                          btnClose->width(), a.button);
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
