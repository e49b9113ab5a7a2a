/*
 * Implements what the rows of a grid share: storing a checked value, handling the editor over the
 * value cell, and turning presses on a row's own control into a change of the current row.
 * setValue takes a new value, updating the editor through showValue and then the cell.
 * catchPresses puts an event filter on a control, which either makes the row current or calls
 * pressed.
 */
#include "AdvGridRow.h"

#include "AdvStrGrid.h"

#include "app/GuardedEvent.h"
#include "app/QtText.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace {

// Takes every mouse press of a control, so that its own click never follows.
class PressCatcher : public QObject {
public:
    // The control is the parent, so the filter is deleted with it.
    PressCatcher(QWidget* control, std::function<void()> onPress)
        : QObject(control), onPress(std::move(onPress)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a quick pair as a double click.
        case QEvent::MouseButtonDblClick:
            onPress();
            return true;
        case QEvent::MouseButtonRelease:
            return true;
        default:
            return false;
        }
    }

private:
    std::function<void()> onPress;
};

} // namespace

AdvGridRow::AdvGridRow(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value, bool readOnly)
    : key(std::move(keyName)), captionText(std::move(caption)), valueText(std::move(value)),
      isReadOnly(readOnly) {}

AdvGridRow::~AdvGridRow() {
    // Deleting a child widget also takes it out of its parent, so the viewport will not delete it
    // again.
    delete editor;
}

void AdvGridRow::setValue(const KELMO::Str& text) {
    // Kept because the check reads the new value from the row itself.
    KELMO::Str old = std::move(valueText);
    valueText = text;
    const bool accepted = !valueCheck || valueCheck(*this);
    if (!accepted) valueText = std::move(old);
    // A rejected value leaves the editor, too, showing the old one.
    showValue();
    if (accepted && owner) owner->item(rowIndex, 1)->setText(toQ(displayText()));
}

void AdvGridRow::placeEditor(const QRect& valueCell) {
    if (editor) editor->setGeometry(valueCell);
}

void AdvGridRow::showEditor(bool show) {
    if (editor) editor->setVisible(show);
}

void AdvGridRow::takeEditor(QWidget* control) {
    editor = control;
    editor->setEnabled(!isReadOnly);
    showValue();
}

void AdvGridRow::catchPresses(QWidget* control, std::function<void()> beforePress) {
    new PressCatcher(control, [this, control, beforePress = std::move(beforePress)] {
        guardedEvent([&] {
            // A read-only row's control changes nothing, but its row still becomes current.
            const bool enabled = control->isEnabled();
            if (enabled && beforePress) beforePress();
            // A row outside a grid has no current row to compare with.
            if (!owner) return;
            if (rowIndex != owner->currentIndex()) {
                owner->setFocus(Qt::MouseFocusReason);
                owner->mouseDown(rowIndex);
            } else if (enabled) {
                pressed();
            }
        });
    });
}
