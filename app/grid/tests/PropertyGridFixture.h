/*
 * Gives grid tests a ready form with six rows and a record of what the grid does. Seen and Picking
 * wrap the row kinds to expose their editors, count hook calls and stand in for a button's action.
 * SixRows adds the rows to a grid, and its callbacks append row indices to moves, entered and
 * left. A test usually calls start to set the current row with empty records, acts on the grid,
 * then compares the lists.
 */
#pragma once

#include "app/grid/AdvGridRowChk.h"
#include "app/grid/AdvGridRowColor.h"
#include "app/grid/AdvGridRowDate.h"
#include "app/grid/AdvGridRowDlg.h"
#include "app/grid/AdvGridRowEdit.h"
#include "app/grid/AdvStrGrid.h"

#include <QApplication>
#include <QTableWidgetItem>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

namespace grid_testing {

// A row of any kind that shows its editor to the test and counts its hooks.
template <typename Row> class Seen : public Row {
public:
    using Row::Row;
    QWidget* control() const { return this->editor; }
    // The counters replace the row kind's own pressed and keyHook, which do not run in these
    // tests.
    void pressed() override { ++presses; }
    void keyHook(QKeyEvent*) override { ++keys; }
    int presses = 0;
    int keys = 0;
};

// A "..." row whose action writes the value the test chose.
template <typename Row> class Picking : public Seen<Row> {
public:
    using Seen<Row>::Seen;
    void buttonClick() override {
        ++clicks;
        // For the colour row, clickButton then reads this text as a colour index, so picked should
        // hold a number to choose anything but index 0.
        this->setValue(picked);
    }
    KELMO::Str picked;
    int clicks = 0;
};

inline const ZaviColorList zaviColors = {
    {"Black", 0, 0x000000}, {"Red", 4, 0x0000FF}, {"Blue", 9, 0xFF0000}, {"Olive", 12, 0x008080}};

// A form holding a grid of six rows of mixed kinds; every move, enter and
// leave is recorded by row index.
class SixRows {
public:
    SixRows() {
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new TAdvStrGrid(&form);
        layout->addWidget(grid);
        *grid << name << enabled << speed << mode << date << colour;
        for (int i = 0; i < grid->count(); ++i) {
            grid->row(i)->onEnter = [this](AdvGridRow& row) { entered.push_back(row.index()); };
            grid->row(i)->onLeave = [this](AdvGridRow& row) { left.push_back(row.index()); };
        }
        grid->onMove = [this](AdvGridRow& row) { moves.push_back(row.index()); };
        // Fits above the minimum height that adjustForm sets for six rows, 6 * 22 + 104 = 236.
        form.resize(320, 260);
        form.show();
    }

    // Makes row i current and forgets what that recorded.
    void start(int i) {
        // ctrlShow does not call onMove, but it does call onLeave and onEnter, even when row i is
        // already current; hence the forget after it.
        grid->ctrlShow(i);
        forget();
    }
    void forget() {
        moves.clear();
        entered.clear();
        left.clear();
    }

    // The cell the grid's selection is on, as (row, column); (-1, -1) for none.
    QPoint selectedCell() const {
        const QList<QTableWidgetItem*> items = grid->selectedItems();
        if (items.size() != 1) return {-1, -1};
        // The row is in x() and the column in y(), so a selected value cell of row 3 reads (3, 1).
        return {items[0]->row(), items[0]->column()};
    }
    QWidget* editor(int i) const {
        // Must keep the order in which the constructor adds the rows, since i is a grid row index.
        QWidget* const editors[] = {name->control(), enabled->control(), speed->control(),
                                    mode->control(), date->control(),    colour->control()};
        return editors[i];
    }
    QRect valueCell(int i) const { return grid->visualRect(grid->model()->index(i, 1)); }
    QPoint captionCentre(int i) const {
        return grid->visualRect(grid->model()->index(i, 0)).center();
    }

    // A positive delta moves up, a negative one down, one row per 120; two calls with -60 add up
    // to a single move down.
    void wheel(int delta) const {
        const QPointF at = captionCentre(0);
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    }

    QWidget form;
    TAdvStrGrid* grid = nullptr;
    // The grid owns the rows once the constructor has added them, so these pointers are valid only
    // until the grid is cleared or destroyed.
    Seen<AdvGridRowEdit>* name = new Seen<AdvGridRowEdit>("Name", "Name", "Pump 1");
    Seen<AdvGridRowChk>* enabled = new Seen<AdvGridRowChk>("Enabled", "Enabled", "0");
    // Steps of 0.5 with one decimal from 0 to 50, so "12.5" is shown without rounding or clamping.
    Seen<AdvGridRowSpin>* speed =
        new Seen<AdvGridRowSpin>("Speed", "Speed", "12.5", AdvGridRowSpin::Range{0.5, 1, 0, 50});
    Seen<AdvGridRowCombo>* mode = new Seen<AdvGridRowCombo>(
        "Mode", "Mode", "Auto", std::vector<KELMO::Str>{"Auto", "Manual", "Off"});
    Seen<AdvGridRowDate>* date = new Seen<AdvGridRowDate>("Date", "Service date", "2024-03-15");
    Picking<AdvGridRowColor>* colour =
        new Picking<AdvGridRowColor>("Colour", "Colour", "Red", zaviColors);
    std::vector<int> moves;
    std::vector<int> entered;
    std::vector<int> left;
};

} // namespace grid_testing
