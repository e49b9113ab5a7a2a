#pragma once

// A row and its grid are one unit (see AdvStrGrid.h): their sources include each
// other's header; the headers only name each other.

#include "foundation/Str.h"

#include <functional>

class QKeyEvent;
class QRect;
class QWidget;
class TAdvStrGrid;

// One property of a TAdvStrGrid: its caption in the first column, its value
// text in the second, and an editor control over the value cell while it is
// the current row. The grid owns the rows added to it and their editors.
class AdvGridRow {
public:
    // Consulted after a new value is stored; false restores the old value.
    using ValueCheck = std::function<bool(AdvGridRow& row)>;
    using Notification = std::function<void(AdvGridRow& row)>;

    AdvGridRow(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value = "",
               bool readOnly = false);
    virtual ~AdvGridRow();
    AdvGridRow(const AdvGridRow&) = delete;
    AdvGridRow& operator=(const AdvGridRow&) = delete;

    // A press on the row's always-visible control while the row is current.
    virtual void pressed() {}
    // The editor control's change: its new value goes through setValue.
    virtual void editorChanged() = 0;
    // Stores the value, unless the value check rejects it; the editor and the
    // value cell then show the stored value.
    virtual void setValue(const KELMO::Str& text);
    virtual KELMO::Str value() const { return valueText; }
    // Puts the editor over the value cell (the grid viewport's coordinates).
    virtual void placeEditor(const QRect& valueCell);
    // A key the grid does not use itself.
    virtual void keyHook(QKeyEvent*) {}
    // The text of the value cell.
    virtual KELMO::Str displayText() const { return valueText; }
    virtual void showEditor(bool show);

    const KELMO::Str& keyName() const { return key; }
    const KELMO::Str& caption() const { return captionText; }
    bool readOnly() const { return isReadOnly; }
    // The grid the row is in, or none.
    TAdvStrGrid* grid() const { return owner; }
    int index() const { return rowIndex; }

    ValueCheck valueCheck;
    Notification onEnter;
    Notification onLeave;

protected:
    // Makes the editor show the value; called whenever the value is set.
    virtual void showValue() {}
    // Takes the grid's editor control, a hidden child of its viewport: disabled
    // for a read-only row, showing the value. The row deletes it.
    void takeEditor(QWidget* control);
    // Presses on an always-visible control: beforePress runs first (not for a
    // read-only row); then the row becomes current as a press on its cell would
    // make it, or, when it already is, the press goes to pressed().
    void catchPresses(QWidget* control, std::function<void()> beforePress = {});

    QWidget* editor = nullptr;

private:
    friend class TAdvStrGrid;

    KELMO::Str key;
    KELMO::Str captionText;
    KELMO::Str valueText;
    bool isReadOnly;
    TAdvStrGrid* owner = nullptr;
    int rowIndex = -1;
};
