// The grid's keys, wheel, mouse and scrolling. The rows move in these handlers
// alone, so that a move lands on the new row's value cell and is told once.
#include "AdvStrGrid.h"

#include "AdvGridRow.h"

#include "app/GuardedEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int pageRows = 5;
constexpr int wheelNotch = 120;

} // namespace

void TAdvStrGrid::keyPressEvent(QKeyEvent* event) {
    event->accept();
    guardedEvent([&] {
        keyDown(event);
        keyPress();
    });
}

void TAdvStrGrid::keyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        ctrlShow(actRow);
        break;
    case Qt::Key_PageUp:
        selPriorPg();
        break;
    case Qt::Key_PageDown:
        selNextPg();
        break;
    case Qt::Key_Home:
        selHome();
        break;
    case Qt::Key_End:
        selEnd();
        break;
    case Qt::Key_Up:
        selUp();
        break;
    case Qt::Key_Down:
        selDown();
        break;
    default:
        if (actRow > 0) row(actRow)->keyHook(event);
        break;
    }
}

void TAdvStrGrid::keyPress() {
    if (row(actRow)) setCurrentCell(actRow, 1);
}

void TAdvStrGrid::selUp() {
    moveTo(actRow - 1);
}
void TAdvStrGrid::selDown() {
    moveTo(actRow + 1);
}
void TAdvStrGrid::selHome() {
    moveTo(0);
}
void TAdvStrGrid::selEnd() {
    moveTo(count() - 1);
}
void TAdvStrGrid::selPriorPg() {
    moveTo(actRow - pageRows);
}
void TAdvStrGrid::selNextPg() {
    moveTo(actRow + pageRows);
}

void TAdvStrGrid::moveTo(int i) {
    if (rows.empty()) return;
    i = std::clamp(i, 0, count() - 1);
    if (i == actRow) return;
    ctrlShow(i);
    if (onMove) onMove(*row(i));
}

void TAdvStrGrid::wheelEvent(QWheelEvent* event) {
    event->accept();
    // A fine wheel turns in parts of a notch; a row per whole notch.
    wheelRest += event->angleDelta().y();
    guardedEvent([&] {
        for (; wheelRest >= wheelNotch; wheelRest -= wheelNotch)
            selUp();
        for (; wheelRest <= -wheelNotch; wheelRest += wheelNotch)
            selDown();
    });
}

void TAdvStrGrid::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const QModelIndex cell = indexAt(event->position().toPoint());
    guardedEvent([&] { mouseDown(cell.isValid() ? cell.row() : -1); });
}

void TAdvStrGrid::mouseDown(int r) {
    if (!row(r)) return;
    setCurrentCell(r, 1);
    if (r == actRow) return;
    ctrlShow(r);
    if (onMove) onMove(*row(r));
}

// Dragging and releasing select nothing: the selection follows the current row only.
void TAdvStrGrid::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void TAdvStrGrid::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TAdvStrGrid::topLeftChanged() {
    setCtrlVisible(false);
}
