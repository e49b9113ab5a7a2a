#pragma once

// The grid and its rows are one unit: the grid creates each kind's editor and
// moves between the rows, a row writes its value cell and hands a press to the
// grid. Their sources include each other's header; the headers only name each other.

#include "foundation/Str.h"

#include <QTableWidget>

#include <functional>
#include <memory>
#include <vector>

class AdvGridRow;
class AdvGridRowChk;
class AdvGridRowCombo;
class AdvGridRowDate;
class AdvGridRowDlg;
class AdvGridRowEdit;
class AdvGridRowMaskEdit;
class AdvGridRowSpin;
class AdvGridRowTime;

// A property grid: one row per property, its caption in the first column (drawn
// as a fixed column), its value in the second, and the editor control of the
// current row over that row's value cell. Up, Down, Page Up, Page Down, Home,
// End and the wheel move the current row; Escape shows it again.
class TAdvStrGrid : public QTableWidget {
public:
    // When the owner is a form (a window), its minimum width is set for the grid.
    explicit TAdvStrGrid(QWidget* owner = nullptr);
    ~TAdvStrGrid() override;

    // Adds a row: the grid takes it and creates the editor of its kind (a row
    // of a kind derived from these takes its base's editor; a plain
    // AdvGridRow gets none). A null row is ignored.
    TAdvStrGrid& operator<<(AdvGridRow* row);
    TAdvStrGrid& operator<<(AdvGridRowEdit* row);
    TAdvStrGrid& operator<<(AdvGridRowMaskEdit* row);
    TAdvStrGrid& operator<<(AdvGridRowSpin* row);
    TAdvStrGrid& operator<<(AdvGridRowCombo* row);
    TAdvStrGrid& operator<<(AdvGridRowChk* row);
    TAdvStrGrid& operator<<(AdvGridRowDate* row);
    TAdvStrGrid& operator<<(AdvGridRowTime* row);
    TAdvStrGrid& operator<<(AdvGridRowDlg* row);

    // Writes the row's caption and value into grid row index and marks the row
    // as in this grid there; returns the index.
    int initRow(int index, AdvGridRow& row);
    // Deletes every row and its editor.
    void clear();
    // Makes row i current: the old row's editor is hidden, the new one's shown
    // over its value cell, which gets the selection. An index outside the rows
    // does nothing.
    void ctrlShow(int i);
    void setCtrlVisible(bool visible);
    // Shows the row last shown by any grid (by key name), else the first row.
    void selectFirst();
    // The index of the first row with the key name, -1 when none.
    int findPosName(const KELMO::Str& keyName) const;
    // Writes the text into the current row's value cell (the row's value stays).
    void setText(const KELMO::Str& text);
    // Every row places its editor again.
    void resize();
    using QTableWidget::resize;
    // The owner form's minimum height follows the row count.
    void adjustForm();

    // A press on the cell of row r (a control over it passes its presses on here).
    void mouseDown(int r);

    int count() const { return static_cast<int>(rows.size()); }
    int currentIndex() const { return actRow; }
    AdvGridRow* row(int i) const;

    // Called with the new current row after a move by keys, wheel or mouse.
    std::function<void(AdvGridRow& row)> onMove;

    // The key name of the last row whose editor a grid showed.
    inline static KELMO::Str lastRowSelected;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename Row> TAdvStrGrid& add(Row* row, void (TAdvStrGrid::*addEditor)(Row&));
    void append(std::unique_ptr<AdvGridRow> row, const std::function<void()>& addEditor);
    // The kinds' editor controls, hidden children of the viewport.
    void addEdit(AdvGridRowEdit& row);
    void addMaskEdit(AdvGridRowMaskEdit& row);
    void addSpin(AdvGridRowSpin& row);
    void addCombo(AdvGridRowCombo& row);
    void addChk(AdvGridRowChk& row);
    void addDate(AdvGridRowDate& row);
    void addTime(AdvGridRowTime& row);
    void addDlg(AdvGridRowDlg& row);

    // Navigation: each moves the current row and tells onMove, when it changes.
    void keyDown(QKeyEvent* event);
    void keyPress();
    void selUp();
    void selDown();
    void selHome();
    void selEnd();
    void selPriorPg();
    void selNextPg();
    void moveTo(int i);
    void topLeftChanged();

    QWidget* ownerForm() const;
    QRect valueCell(int i) const;

    std::vector<std::unique_ptr<AdvGridRow>> rows;
    int actRow = 0;
    // Wheel turns below one notch, kept until they make one.
    int wheelRest = 0;
};
