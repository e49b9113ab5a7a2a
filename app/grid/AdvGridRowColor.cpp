/*
 * Shows a colour swatch beside the value text, found by two readings of that text. attached()
 * builds the panel and swatch once the row's controls exist. After that, showValue looks the text
 * up as a colour name, while a button click runs the action and then reads the text as a colour
 * index; both end in setSwatch.
 */
#include "AdvGridRowColor.h"

#include "AdvStrGrid.h"

#include "app/TColor.h"

#include "foundation/ClassLibrary.h"
#include "platform/PlatformError.h"

#include <QFrame>
#include <QHBoxLayout>

#include <utility>

namespace {

constexpr std::size_t swatchBlanks = 17;

// The index a value text holds, 0 when it is no number.
int heldIndex(const KELMO::Str& text) {
    try {
        return KELMO::StrToInt(text);
    } catch (const platform::PlatformError&) {
        return 0;
    }
}

} // namespace

AdvGridRowColor::AdvGridRowColor(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value,
                                 ZaviColorList colors, bool readOnly)
    : AdvGridRowDlg(std::move(keyName), std::move(caption), std::move(value), readOnly),
      colors(std::move(colors)) {}

AdvGridRowColor::~AdvGridRowColor() {
    // The panel hangs on the editor's parent, not on the editor, so the row deletes it itself; the
    // swatch frame goes with it.
    delete panel;
}

KELMO::Str AdvGridRowColor::displayText() const {
    return KELMO::Str(' ', swatchBlanks) + value();
}

void AdvGridRowColor::placeEditor(const QRect& valueCell) {
    if (!panel) return;
    // The same count of blanks as in displayText, so the value text starts where the panel ends.
    const int width = grid()->fontMetrics().horizontalAdvance(QString(swatchBlanks, ' '));
    panel->setGeometry(valueCell.left(), valueCell.top(), width, valueCell.height());
    AdvGridRowDlg::placeEditor(valueCell.adjusted(width, 0, 0, 0));
}

void AdvGridRowColor::showValue() {
    AdvGridRowDlg::showValue();
    setSwatch(colorByIdx(colors, idxByName(colors, value())));
}

void AdvGridRowColor::clickButton() {
    AdvGridRowDlg::clickButton();
    // Comes after the action so that the index reading has the last word; a text such as "Red"
    // counts as index 0 here.
    setSwatch(colorByIdx(colors, heldIndex(value())));
}

void AdvGridRowColor::attached() {
    panel = new QFrame(editor->parentWidget());
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setEnabled(!readOnly());
    shape = new QFrame(panel);
    shape->setFrameShape(QFrame::Box);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(shape);
    catchPresses(panel);
    showValue();
    panel->show();
}

void AdvGridRowColor::setSwatch(TColor color) {
    swatchColor = color;
    if (shape) setBackgroundColor(shape, color);
}
