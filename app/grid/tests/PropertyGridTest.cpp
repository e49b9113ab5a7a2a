/*
 * Checks a two-column property grid through its public calls and through simulated keys, wheel
 * turns and mouse presses. Many tests build a fresh SixRows fixture, call start to make a row
 * current, act on the grid, and then compare the cells, the row's value and editor, and the
 * fixture's lists moves, left and entered. Tests that need another mix of rows build their own
 * grid on a plain QWidget. Two things outlive a single test: the static lastRowSelected, which
 * init resets, and the trace log, which is set up once for the run, so the order of the tests
 * matters where the log is read.
 */
#include "PropertyGridFixture.h"

#include "foundation/TraceLog.h"
#include "platform/tests/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

using namespace grid_testing;

namespace {

using Moves = std::vector<int>;

// The trace log in a temporary folder, readable by the test.
class ReadableLog {
public:
    // dir is a member, so the folder exists before this body names a file in it. At the end the
    // destructor's body runs before dir is destroyed, so the log is given another file name while
    // the folder is still there.
    ReadableLog() { KELMO::setLogFile(dir.file("trace.log")); }
    ~ReadableLog() { KELMO::setLogFile(""); }
    ReadableLog(const ReadableLog&) = delete;
    ReadableLog& operator=(const ReadableLog&) = delete;
    std::string text() const {
        std::ostringstream all;
        // The file is opened and read anew on each call, so lines logged since the last call are
        // seen. A missing or empty file gives an empty string: inserting the buffer then only sets
        // the stream's fail bit.
        all << std::ifstream(dir.file("trace.log")).rdbuf();
        return all.str();
    }

private:
    testing_support::TempDir dir;
};

// A row kind of the grid's user: no editor of its own.
class PlainRow : public AdvGridRow {
public:
    using AdvGridRow::AdvGridRow;
    // The count is static because it has to be read after the row itself is gone. It runs on for
    // the whole process, so a test sets it to 0 just before the step it measures.
    ~PlainRow() override { ++deleted; }
    void editorChanged() override {}
    static inline int deleted = 0;
};

} // namespace

class PropertyGrid : public QObject {
    Q_OBJECT

    ReadableLog log;

private slots:
    // Qt Test calls init before each test and each data row. The remembered name is static and
    // outlives the grids, so without this reset selectFirst could start on a row that an earlier
    // test had shown.
    void init() { TAdvStrGrid::lastRowSelected = ""; }

    void rowsAreWrittenAsAddedAndANullRowIsIgnored() {
        SixRows six;
        TAdvStrGrid& grid = *six.grid;
        // The casts pick one operator<< overload each, so both the edit row's and the base row's
        // overload are tried with null.
        grid << static_cast<AdvGridRowEdit*>(nullptr) << static_cast<AdvGridRow*>(nullptr);
        QCOMPARE(grid.count(), 6);
        QCOMPARE(grid.rowCount(), 6);
        QCOMPARE(grid.columnCount(), 2);
        QVERIFY(grid.horizontalHeader()->isHidden());
        QVERIFY(grid.verticalHeader()->isHidden());
        QCOMPARE(grid.rowHeight(0), 21);
        QCOMPARE(grid.columnWidth(0), 120);
        const QStringList captions{"Name", "Enabled", "Speed", "Mode", "Service date", "Colour"};
        // The 17 leading spaces belong to the colour row's cell text alone; its value() is still
        // "Red", as the colour panel test checks.
        const QStringList values{"Pump 1", "0",          "12.5",
                                 "Auto",   "2024-03-15", QString(17, ' ') + "Red"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(grid.item(i, 0)->text(), captions[i]);
            QCOMPARE(grid.item(i, 1)->text(), values[i]);
            QCOMPARE(grid.row(i)->index(), i);
            QCOMPARE(grid.row(i)->grid(), &grid);
            // The caption column takes no selection.
            QVERIFY(!(grid.item(i, 0)->flags() & Qt::ItemIsSelectable));
        }
        // The index is 0 before a row has been shown, and it is 0 for an empty grid too, so it
        // does not by itself tell that a row is on show or even exists.
        QCOMPARE(grid.currentIndex(), 0);
        // Only the check box is on the screen before a row is shown.
        QVERIFY(!six.name->control()->isVisible());
        QVERIFY(six.enabled->control()->isVisible());
        QCOMPARE(six.enabled->control()->geometry(), six.valueCell(1));
    }

    void editorsTakeTheirRowsValues() {
        SixRows six;
        auto* spin = qobject_cast<QDoubleSpinBox*>(six.speed->control());
        QCOMPARE(spin->value(), 12.5);
        QCOMPARE(spin->singleStep(), 0.5);
        QCOMPARE(spin->decimals(), 1);
        QCOMPARE(spin->minimum(), 0.0);
        QCOMPARE(spin->maximum(), 50.0);
        auto* combo = qobject_cast<QComboBox*>(six.mode->control());
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QString("Auto"));
        QCOMPARE(qobject_cast<QDateEdit*>(six.date->control())->date(), QDate(2024, 3, 15));
        QVERIFY(!qobject_cast<QCheckBox*>(six.enabled->control())->isChecked());
        // TColor keeps red in its low byte and blue in the third one: "Red" is 0x0000FF here, and
        // "blue" is 0xFF0000 in aRejectedValueKeepsTheOldOne.
        QCOMPARE(six.colour->swatch(), TColor(0x0000FF));
        QCOMPARE(six.colour->control()->findChild<QLineEdit*>()->text(), QString("Red"));
    }

    void ctrlShowMovesTheEditorToTheNewRow() {
        SixRows six;
        // After start the fixture's lists hold what happens from then on. That is why left is {0}
        // and entered is {3} below, with no trace of row 0 being shown first.
        six.start(0);
        QVERIFY(six.name->control()->isVisible());
        six.grid->ctrlShow(3);
        QVERIFY(!six.name->control()->isVisible());
        QVERIFY(six.mode->control()->isVisible());
        QCOMPARE(six.mode->control()->geometry(), six.valueCell(3));
        QCOMPARE(six.selectedCell(), QPoint(3, 1));
        // The old row is told that it is left and the new one that it is entered. They are
        // recorded in separate lists, so the order of the two calls is not checked here.
        QCOMPARE(six.left, Moves{0});
        QCOMPARE(six.entered, Moves{3});
        QCOMPARE(TAdvStrGrid::lastRowSelected, KELMO::Str("Mode"));
        // Code moves tell no move notification.
        QCOMPARE(six.moves, Moves{});
    }

    void ctrlShowOutsideTheRowsDoesNothing_data() {
        QTest::addColumn<int>("index");
        // findPosName gives -1 for a name it does not find, so its result can go straight into
        // ctrlShow: an unknown name then leaves the grid as it was.
        QTest::newRow("-1, a missing name's position") << -1;
        QTest::newRow("far below") << -7;
        // Six rows have the positions 0 to 5, so 6 is the first one past the end.
        QTest::newRow("the row count") << 6;
        QTest::newRow("far above") << 60;
    }

    void ctrlShowOutsideTheRowsDoesNothing() {
        QFETCH(int, index);
        SixRows six;
        six.start(2);
        six.grid->ctrlShow(index);
        QCOMPARE(six.grid->currentIndex(), 2);
        QCOMPARE(six.selectedCell(), QPoint(2, 1));
        QVERIFY(six.speed->control()->isVisible());
        // Nothing left and nothing entered means that the index is refused before the old row's
        // editor is taken away, not after.
        QCOMPARE(six.left, Moves{});
        QCOMPARE(six.entered, Moves{});
        QCOMPARE(TAdvStrGrid::lastRowSelected, KELMO::Str("Speed"));
    }

    void keysMoveTheCurrentRow_data() {
        // The types named here must be the very ones QFETCH asks for, which is why the Qt::Key
        // values are cast to int in each row.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("Down") << 2 << int(Qt::Key_Down) << 3;
        QTest::newRow("Down on the last row") << 5 << int(Qt::Key_Down) << 5;
        QTest::newRow("Up") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("Up on the first row") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("Page Down by five") << 0 << int(Qt::Key_PageDown) << 5;
        // A page is five rows and stops at the ends: 3 + 5 = 8 becomes 5, the last row, and in the
        // Page Up case below 2 - 5 = -3 becomes 0.
        QTest::newRow("Page Down with fewer left") << 3 << int(Qt::Key_PageDown) << 5;
        QTest::newRow("Page Down on the last row") << 5 << int(Qt::Key_PageDown) << 5;
        QTest::newRow("Page Up by five") << 5 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Page Up with fewer left") << 2 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Page Up on the first row") << 0 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Home") << 4 << int(Qt::Key_Home) << 0;
        QTest::newRow("Home on the first row") << 0 << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << 1 << int(Qt::Key_End) << 5;
        QTest::newRow("End on the last row") << 5 << int(Qt::Key_End) << 5;
        QTest::newRow("Escape") << 3 << int(Qt::Key_Escape) << 3;
        QTest::newRow("another key") << 3 << int(Qt::Key_A) << 3;
    }

    void keysMoveTheCurrentRow() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        SixRows six;
        six.start(from);
        QTest::keyClick(six.grid, Qt::Key(key));
        QCOMPARE(six.grid->currentIndex(), to);
        QCOMPARE(six.selectedCell(), QPoint(to, 1));
        QCOMPARE(six.grid->currentColumn(), 1);
        // A move is told once; a key that leaves the row where it is tells none.
        QCOMPARE(six.moves, to == from ? Moves{} : Moves{to});
        // Escape leaves the row and enters it again, so on row 3 both lists hold {3} while moves
        // stays empty. Down on the last row also ends where it began, but is no Escape, so nothing
        // is shown again and the lists stay empty.
        const bool shownAgain = key == Qt::Key_Escape || to != from;
        QCOMPARE(six.entered, shownAgain ? Moves{to} : Moves{});
        QCOMPARE(six.left, shownAgain ? Moves{from} : Moves{});
        // Five of the six editors are visible only while their row is current. The check box is
        // the exception and is on the screen whichever row that is.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(six.editor(i)->isVisible(),
                     i == to || six.editor(i) == six.enabled->control());
    }

    void otherKeysGoToTheCurrentRowExceptTheFirst() {
        SixRows six;
        six.start(0);
        QTest::keyClick(six.grid, Qt::Key_A);
        QTest::keyClick(six.grid, Qt::Key_Return);
        // Row 0 is passed no keys, though it is current and its editor is a text field. The same
        // two keys on row 3 below are counted as 2.
        QCOMPARE(six.name->keys, 0);
        six.start(3);
        QTest::keyClick(six.grid, Qt::Key_A);
        QTest::keyClick(six.grid, Qt::Key_Return);
        QCOMPARE(six.mode->keys, 2);
        QCOMPARE(six.grid->currentIndex(), 3);
        // The arrows, pages, ends and Escape are the grid's own.
        for (const Qt::Key own : {Qt::Key_Escape, Qt::Key_Home, Qt::Key_End})
            QTest::keyClick(six.grid, own);
        // Escape is pressed on row 3, then Home moves to row 0 and End from there to row 5. Had
        // the grid passed Escape or Home on to the row that was current, the count of row 3 would
        // be above 2.
        QCOMPARE(six.mode->keys, 2);
    }

    void theWheelMovesOneRowANotchWithinTheRows() {
        SixRows six;
        six.start(0);
        // Qt reports one wheel notch as 120, positive for up and negative for down.
        six.wheel(120); // up on the first row
        QCOMPARE(six.grid->currentIndex(), 0);
        QCOMPARE(six.moves, Moves{});
        six.wheel(-120);
        QCOMPARE(six.grid->currentIndex(), 1);
        QCOMPARE(six.selectedCell(), QPoint(1, 1));
        QCOMPARE(six.moves, Moves{1});
        // A fine wheel moves once its parts make a notch.
        six.wheel(-60);
        QCOMPARE(six.grid->currentIndex(), 1);
        // The grid keeps the unused part of a turn between events: the first -60 moves nothing,
        // and with the second the sum is -120, one row down.
        six.wheel(-60);
        QCOMPARE(six.grid->currentIndex(), 2);
        QCOMPARE(six.moves, (Moves{1, 2}));

        // start also empties moves, so the comparisons below begin from {} and not from the {1, 2}
        // gathered above.
        six.start(5);
        six.wheel(-120); // down on the last row
        QCOMPARE(six.grid->currentIndex(), 5);
        QCOMPARE(six.moves, Moves{});
        six.wheel(120);
        QCOMPARE(six.grid->currentIndex(), 4);
        QCOMPARE(six.selectedCell(), QPoint(4, 1));
        QCOMPARE(six.moves, Moves{4});
    }

    void aPressOnAnotherRowMakesItCurrent() {
        SixRows six;
        six.start(0);
        // The press lands on the caption, which cannot be selected, yet the selection goes to
        // column 1 of that row. Pressing and releasing are sent apart to show that the move is
        // made by the press and that the release does not undo it.
        QTest::mousePress(six.grid->viewport(), Qt::LeftButton, {}, six.captionCentre(4));
        QCOMPARE(six.grid->currentIndex(), 4);
        QCOMPARE(six.selectedCell(), QPoint(4, 1));
        QCOMPARE(six.moves, Moves{4});
        QCOMPARE(six.left, Moves{0});
        QCOMPARE(six.entered, Moves{4});
        QVERIFY(six.date->control()->isVisible());
        QVERIFY(!six.name->control()->isVisible());
        QTest::mouseRelease(six.grid->viewport(), Qt::LeftButton, {}, six.captionCentre(4));
        QCOMPARE(six.selectedCell(), QPoint(4, 1));
    }

    void aPressOnTheCurrentRowOrBelowTheRowsMovesNothing() {
        SixRows six;
        six.start(2);
        QTest::mousePress(six.grid->viewport(), Qt::LeftButton, {}, six.captionCentre(2));
        // A point 10 pixels under the bottom edge of the last row, where no row lies. The press
        // must be ignored there and not be taken as one on row 5.
        const QPoint belowTheRows(10, six.valueCell(5).bottom() + 10);
        QTest::mousePress(six.grid->viewport(), Qt::LeftButton, {}, belowTheRows);
        QCOMPARE(six.grid->currentIndex(), 2);
        QCOMPARE(six.selectedCell(), QPoint(2, 1));
        QCOMPARE(six.moves, Moves{});
        QCOMPARE(six.entered, Moves{});
        QVERIFY(six.speed->control()->isVisible());
    }

    void theCheckBoxsFirstPressTogglesItAndMakesItsRowCurrent() {
        SixRows six;
        six.start(0);
        auto* box = qobject_cast<QCheckBox*>(six.enabled->control());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(six.enabled->value(), KELMO::Str("1"));
        QVERIFY(box->isChecked());
        QCOMPARE(six.grid->item(1, 1)->text(), QString("1"));
        QCOMPARE(six.grid->currentIndex(), 1);
        QCOMPARE(six.selectedCell(), QPoint(1, 1));
        QCOMPARE(six.moves, Moves{1});
        // The first press toggles the box and moves the current row, but is not passed to the
        // row's hook. The second finds the row already current and raises the count to 1.
        QCOMPARE(six.enabled->presses, 0);
        // On the current row a press toggles it and goes to the row's hook.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(six.enabled->value(), KELMO::Str("0"));
        QVERIFY(!box->isChecked());
        QCOMPARE(six.enabled->presses, 1);
        QCOMPARE(six.moves, Moves{1});
        // The box stays on the screen when another row is current.
        six.grid->ctrlShow(4);
        QVERIFY(box->isVisible());
    }

    void theColourPanelsFirstPressMakesItsRowCurrent() {
        SixRows six;
        six.start(0);
        const QRect cell = six.valueCell(5);
        // The panel is looked up by position, one pixel inside the value cell, because it is a
        // widget of its own in the viewport and not part of the row's control. childAt gives null
        // when nothing lies there, so the pointer is tested before use.
        QWidget* panel = six.grid->viewport()->childAt(cell.topLeft() + QPoint(1, 1));
        QVERIFY(panel && !six.colour->control()->isAncestorOf(panel));
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(six.grid->currentIndex(), 5);
        QCOMPARE(six.selectedCell(), QPoint(5, 1));
        QCOMPARE(six.moves, Moves{5});
        // Unlike the check box, the colour panel changes no value when pressed. The first press
        // only makes row 5 current, and the second one reaches the hook.
        QCOMPARE(six.colour->presses, 0);
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(six.colour->presses, 1);
        QCOMPARE(six.moves, Moves{5});
        QCOMPARE(six.colour->value(), KELMO::Str("Red"));
    }

    void aRejectedValueKeepsTheOldOne() {
        SixRows six;
        // The check runs while the row already holds the new text, so it reads row.value(). When
        // it returns false the row takes its old value back.
        const AdvGridRow::ValueCheck noX = [](AdvGridRow& row) {
            return row.value().find('x') == std::string::npos;
        };
        six.name->valueCheck = noX;
        six.start(0);
        auto* edit = qobject_cast<QLineEdit*>(six.name->control());
        edit->setFocus();
        edit->selectAll();
        // The selected text is replaced letter by letter, and the check runs for each one: "B"
        // passes, "Bo" passes, "Box" holds an x and is refused. Value, editor and cell therefore
        // all go back to "Bo", not to the text before typing.
        QTest::keyClicks(edit, "Box");
        QCOMPARE(six.name->value(), KELMO::Str("Bo"));
        QCOMPARE(edit->text(), QString("Bo"));
        QCOMPARE(six.grid->item(0, 1)->text(), QString("Bo"));

        // The check box and the colour change through the same path, by user and code alike.
        six.enabled->valueCheck = [](AdvGridRow& row) { return row.value() == "0"; };
        QTest::mouseClick(six.enabled->control(), Qt::LeftButton);
        QCOMPARE(six.enabled->value(), KELMO::Str("0"));
        QVERIFY(!qobject_cast<QCheckBox*>(six.enabled->control())->isChecked());
        // The refused toggle undoes the value alone. The press has still made row 1 current.
        QCOMPARE(six.grid->currentIndex(), 1);
        six.colour->valueCheck = noX;
        six.colour->setValue("Bluex");
        QCOMPARE(six.colour->value(), KELMO::Str("Red"));
        QCOMPARE(six.colour->swatch(), TColor(0x0000FF));
        QCOMPARE(six.grid->item(5, 1)->text(), QString(17, ' ') + "Red");
        // The name is matched without regard to case, while the cell keeps the spelling it was
        // given.
        six.colour->setValue("blue");
        QCOMPARE(six.colour->swatch(), TColor(0xFF0000));
        QCOMPARE(six.grid->item(5, 1)->text(), QString(17, ' ') + "blue");
    }

    void theColourButtonTakesTheIndexTheValueHolds_data() {
        QTest::addColumn<QString>("picked");
        // The column is uint, so the swatch literals need their u suffix; a plain int in the row
        // would not match the column's type.
        QTest::addColumn<uint>("swatch");
        QTest::newRow("an index in the list") << "12" << 0x008080u;
        QTest::newRow("an index not in the list") << "7" << 0u;
        // After a click on the button the value is read as an index into the colour list, not as a
        // name. "Blue" is then no number and gives swatch 0, although setValue finds the colour of
        // the same name.
        QTest::newRow("no number") << "Blue" << 0u;
    }

    void theColourButtonTakesTheIndexTheValueHolds() {
        QFETCH(QString, picked);
        QFETCH(uint, swatch);
        SixRows six;
        six.start(5);
        six.colour->picked = picked.toStdString();
        QTest::mouseClick(six.colour->control()->findChild<QToolButton*>(), Qt::LeftButton);
        QCOMPARE(six.colour->clicks, 1);
        QCOMPARE(six.colour->swatch(), TColor(swatch));
        // The text stays as it was picked, "12" and not the name of a colour, both in the editor
        // and behind the cell's 17 spaces.
        QCOMPARE(six.colour->control()->findChild<QLineEdit*>()->text(), picked);
        QCOMPARE(six.grid->item(5, 1)->text(), QString(17, ' ') + picked);
    }

    void selectFirstShowsTheRememberedRow_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("a row's key name") << "Mode" << 3;
        QTest::newRow("a name no row has") << "Pressure" << 0;
        // The remembered name is compared exactly. Without a match, as with "mode" for "Mode", the
        // first row is shown.
        QTest::newRow("a name in other case") << "mode" << 0;
    }

    void selectFirstShowsTheRememberedRow() {
        QFETCH(QString, remembered);
        QFETCH(int, shown);
        SixRows six;
        TAdvStrGrid::lastRowSelected = remembered.toStdString();
        six.grid->selectFirst();
        QCOMPARE(six.grid->currentIndex(), shown);
        QCOMPARE(six.selectedCell(), QPoint(shown, 1));
        // Row 0 is entered even though the index was 0 before the call, so selectFirst does not
        // skip a row for already having the current index.
        QCOMPARE(six.entered, Moves{shown});
        // A name that matched nothing is overwritten: after "Pressure" the static holds the key
        // name of row 0.
        QCOMPARE(TAdvStrGrid::lastRowSelected, six.grid->row(shown)->keyName());
    }

    void clearDeletesEveryRow() {
        QWidget form;
        // fresh is declared after form and so is destroyed first, which takes it off its parent.
        // In the other order form would delete a child that lives on the stack.
        TAdvStrGrid fresh(&form);
        fresh.clear();
        QCOMPARE(fresh.count(), 0);
        QCOMPARE(fresh.rowCount(), 0);
        QCOMPARE(fresh.currentIndex(), 0);

        SixRows six;
        auto* plain = new PlainRow("Plain", "Plain", "p");
        *six.grid << plain;
        QCOMPARE(six.grid->count(), 7);
        QCOMPARE(six.grid->item(6, 1)->text(), QString("p"));
        six.start(3);
        // A QPointer turns null when its widget is destroyed. No event loop runs between clear and
        // the check below, so the editor must be deleted at once and not by deleteLater.
        const QPointer<QWidget> editor = six.mode->control();
        PlainRow::deleted = 0;
        six.grid->clear();
        QCOMPARE(six.grid->count(), 0);
        QCOMPARE(six.grid->rowCount(), 0);
        QCOMPARE(six.grid->currentIndex(), 0);
        // The grid owns the rows added to it: clear deletes them, so the test must not touch plain
        // or the fixture's row pointers afterwards.
        QCOMPARE(PlainRow::deleted, 1);
        QVERIFY(editor.isNull());
        QVERIFY(six.grid->viewport()->findChildren<QWidget*>().isEmpty());
        // The remembered name survives clear, which lets a grid that is filled again return to the
        // same row through selectFirst.
        QCOMPARE(TAdvStrGrid::lastRowSelected, KELMO::Str("Mode"));

        // An empty grid: clearing again, showing, keys and setText do nothing.
        six.grid->clear();
        six.grid->selectFirst();
        six.grid->setText("x");
        QTest::keyClick(six.grid, Qt::Key_Down);
        six.wheel(-120);
        QCOMPARE(six.grid->count(), 0);
        QCOMPARE(six.grid->currentIndex(), 0);
        QCOMPARE(six.moves, Moves{});

        *six.grid << new Seen<AdvGridRowEdit>("Again", "Again", "a");
        QCOMPARE(six.grid->rowCount(), 1);
        // "Mode" is still remembered but the only row is "Again", so the first row is shown.
        six.grid->selectFirst();
        QCOMPARE(six.grid->currentIndex(), 0);
    }

    void findPosNameComparesByteForByte() {
        SixRows six;
        QCOMPARE(six.grid->findPosName("Speed"), 2);
        QCOMPARE(six.grid->findPosName("speed"), -1);
        QCOMPARE(six.grid->findPosName(""), -1);
        *six.grid << new Seen<AdvGridRowEdit>("Speed", "Second speed", "");
        // The second "Speed" is added at position 6. The search takes the first match and still
        // gives 2.
        QCOMPARE(six.grid->findPosName("Speed"), 2);
    }

    void setTextWritesTheCurrentValueCellOnly() {
        SixRows six;
        six.start(3);
        six.grid->setText("Shown");
        QCOMPARE(six.grid->item(3, 1)->text(), QString("Shown"));
        // setText changes what the cell shows and leaves the row's value alone, so the two can
        // differ.
        QCOMPARE(six.mode->value(), KELMO::Str("Auto"));
    }

    void theOwnerFormGetsItsMinimumSize() {
        SixRows six;
        QCOMPARE(six.form.minimumWidth(), 180);
        // The height is 22 for each row plus 104: 6 * 22 + 104 = 236, and 258 once the seventh row
        // is added. It is worked out again as rows are added.
        QCOMPARE(six.form.minimumHeight(), 6 * 22 + 104);
        *six.grid << new Seen<AdvGridRowEdit>("Seventh", "Seventh", "");
        QCOMPARE(six.form.minimumHeight(), 7 * 22 + 104);
        // The log covers the run so far, and Qt Test runs the slots in the order they are
        // declared. The next test logs an adjustForm line, so it has to stay behind this one.
        QVERIFY(log.text().find("adjustForm") == std::string::npos);
    }

    void anOwnerThatIsNoFormIsOnlyLogged() {
        QWidget form;
        auto* panel = new QWidget(&form);
        auto* grid = new TAdvStrGrid(panel);
        *grid << new Seen<AdvGridRowEdit>("One", "One", "1");
        QCOMPARE(form.minimumSize(), QSize(0, 0));
        QCOMPARE(panel->minimumSize(), QSize(0, 0));
        const std::string text = log.text();
        // The tabs on both sides pin the name as a whole field of the log line, so the same word
        // inside a message would not match.
        QVERIFY(text.find("\tAdvStrGrid\tTAdvStrGrid::adjustForm:") != std::string::npos);
        QVERIFY(text.find("Error in dynamic cast to TForm*") != std::string::npos);
    }

    void scrollingHidesTheEditorAndTheBoxesScrollWithTheRows() {
        QWidget window;
        auto* grid = new TAdvStrGrid(&window);
        // Odd rows are check boxes and even ones text rows. The static_casts below rely on this,
        // for rows 10 and 1, as nothing checks the type there.
        for (int i = 0; i < 12; ++i) {
            const KELMO::Str key = "Row " + std::to_string(i);
            if (i % 2)
                *grid << new Seen<AdvGridRowChk>(key, key, "1");
            else
                *grid << new Seen<AdvGridRowEdit>(key, key, key);
        }
        // Twelve rows of 21 pixels need 252 and the grid is 100 high, so row 10 cannot be shown
        // without scrolling.
        grid->setGeometry(0, 0, 260, 100);
        window.resize(300, 400);
        window.show();
        grid->ctrlShow(10);
        auto* tenth = static_cast<Seen<AdvGridRowEdit>*>(grid->row(10));
        QVERIFY(grid->verticalScrollBar()->value() > 0);
        QVERIFY(tenth->control()->isVisible());
        // Editors are children of the viewport, and visualRect is in the viewport's coordinates,
        // so the two rectangles can be compared as they are.
        QCOMPARE(tenth->control()->geometry(), grid->visualRect(grid->model()->index(10, 1)));
        grid->verticalScrollBar()->setValue(0);
        QVERIFY(!tenth->control()->isVisible());
        auto* first = static_cast<Seen<AdvGridRowChk>*>(grid->row(1));
        QCOMPARE(first->control()->geometry(), grid->visualRect(grid->model()->index(1, 1)));
        // Escape shows the current row again, where it is.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(tenth->control()->isVisible());
        QCOMPARE(tenth->control()->geometry(), grid->visualRect(grid->model()->index(10, 1)));
    }

    void readOnlyRowsHaveDisabledEditors() {
        QWidget form;
        auto* grid = new TAdvStrGrid(&form);
        auto* edit = new Seen<AdvGridRowEdit>("Edit", "Edit", "e", true);
        auto* box = new Seen<AdvGridRowChk>("Box", "Box", "1", true);
        auto* colour = new Seen<AdvGridRowColor>("Colour", "Colour", "Blue", zaviColors, true);
        *grid << edit << box << colour;
        form.show();
        for (const QWidget* control : {edit->control(), box->control(), colour->control()})
            QVERIFY(!control->isEnabled());
        // A press on a read-only box reaches the grid as a press on its cell.
        QTest::mouseClick(box->control(), Qt::LeftButton);
        QCOMPARE(grid->currentIndex(), 1);
        // A disabled box does not take the press itself. The current row goes from 0 to 1, while
        // the value keeps its "1".
        QCOMPARE(box->value(), KELMO::Str("1"));
    }

    void dialogRowsRunTheirButton() {
        QWidget form;
        auto* grid = new TAdvStrGrid(&form);
        auto* dialog = new Picking<AdvGridRowDlg>("Path", "Path", "a");
        auto* stamp = new Picking<AdvGridRowDateTime>("Stamp", "Stamp", "2024-03-15 10:00");
        *grid << dialog << stamp;
        form.show();
        dialog->picked = "/tmp/b";
        QTest::mouseClick(dialog->control()->findChild<QToolButton*>(), Qt::LeftButton);
        QCOMPARE(dialog->clicks, 1);
        QCOMPARE(dialog->control()->findChild<QLineEdit*>()->text(), QString("/tmp/b"));
        QCOMPARE(grid->item(0, 1)->text(), QString("/tmp/b"));
        // The date and time row is not made read-only, yet its button is disabled. Its stored text
        // is shown all the same.
        QVERIFY(!stamp->control()->findChild<QToolButton*>()->isEnabled());
        QCOMPARE(stamp->control()->findChild<QLineEdit*>()->text(), QString("2024-03-15 10:00"));
    }

    void pickersWriteTheirTextIntoTheValue() {
        QWidget form;
        auto* grid = new TAdvStrGrid(&form);
        auto* date = new Seen<AdvGridRowDate>("D", "D", "2023-12-31");
        auto* time = new Seen<AdvGridRowTime>("T", "T", "not a time");
        *grid << date << time;
        form.show();
        // A change made by code in the picker takes the same way as one by the user: the value and
        // the cell both get the date as year-month-day.
        qobject_cast<QDateTimeEdit*>(date->control())->setDate(QDate(2024, 1, 2));
        QCOMPARE(date->value(), KELMO::Str("2024-01-02"));
        QCOMPARE(grid->item(0, 1)->text(), QString("2024-01-02"));
        // A text that is no time leaves the picker at its own, which the cell shows.
        QCOMPARE(time->value(), KELMO::Str("not a time"));
        QCOMPARE(grid->item(1, 1)->text(), QString("00:00:00"));
        time->setValue("08:30:05");
        QCOMPARE(qobject_cast<QDateTimeEdit*>(time->control())->time(), QTime(8, 30, 5));
        QCOMPARE(grid->item(1, 1)->text(), QString("08:30:05"));
    }

    void spinAndComboChangesReachTheValue() {
        SixRows six;
        six.start(2);
        auto* spin = qobject_cast<QDoubleSpinBox*>(six.speed->control());
        spin->stepUp();
        // One step is 0.5, so 12.5 becomes 13.0. The text carries the one decimal of the spin box,
        // and the check below compares such texts, "13.5" and not a number.
        QCOMPARE(six.speed->value(), KELMO::Str("13.0"));
        six.speed->valueCheck = [](AdvGridRow& row) { return row.value() != "13.5"; };
        spin->stepUp();
        QCOMPARE(six.speed->value(), KELMO::Str("13.0"));
        QCOMPARE(spin->value(), 13.0);
        auto* combo = qobject_cast<QComboBox*>(six.mode->control());
        // The combo box has to be on the screen before it can take the focus, so its row is shown
        // first.
        six.grid->ctrlShow(3);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(six.mode->value(), KELMO::Str("Manual"));
        QCOMPARE(six.grid->item(3, 1)->text(), QString("Manual"));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the slots. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PropertyGrid)
#include "PropertyGridTest.moc"
