/*
 * Checks how the main window and the result window look and behave, and where message boxes end up
 * in interactive and command-line runs. The window tests build a program tree first, construct the
 * form on its folder and then read widget properties directly, often after processEvents has
 * delivered the pending resizes. The result window is modal, so its tests register a callback
 * before the blocking call, and a flag set inside the callback proves at the end that it ran.
 * Slots ending in _data only supply the rows for the slot of the same name.
 */
#include "WindowFixture.h"

#include "app/QtMessagePresenter.h"
#include "app/QtText.h"
#include "app/TColor.h"
#include "app/window/Controls.h"
#include "app/window/wndCustomMessage.h"

#include "foundation/MessageBoxes.h"
#include "foundation/ProductVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <atomic>
#include <thread>

using namespace window_testing;

namespace {

// Looks the role up in the palette's current colour group, so a colour set on the widget and one
// inherited from its parent are compared alike.
QColor colour(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(role);
}

} // namespace

// QTest runs the slots one after another on a single object, so the settings and the log below are
// shared by the tests, while trees and forms are built anew inside each slot.
class Layout : public QObject {
    Q_OBJECT

    UserSettings settings;
    // Exists before the first slot runs. Only the command-line test at the end reads it back,
    // searching it for the texts of boxes that were not shown.
    TemporaryLog log;

private slots:
    // The designed heights b + 140 and b + 115 (b = 39) and the width 565 hold the
    // design platform's caption bar of 22 and dialog borders of 3: the client
    // area is 6 narrower and 28 lower.
    void compactLayoutKeepsTheStatusArea_data() {
        // Less the 28 of frame, the expected client heights are 151 with the buttons and 126 in
        // production, which has no button row.
        QTest::addColumn<bool>("production");
        QTest::addColumn<int>("height");
        QTest::newRow("with buttons") << false << 179 - 28;
        QTest::newRow("production") << true << 154 - 28;
    }

    // Takes the full window to its compact form and checks that the groups are gone, the status
    // area has moved up and the size is fixed.
    void compactLayoutKeepsTheStatusArea() {
        QFETCH(bool, production);
        QFETCH(int, height);
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.show();
        // Must be set before compactLayout, which picks the height and the visibility of the
        // buttons by it.
        form.production = production;
        form.compactLayout();
        // Lets the queued resize and layout events arrive, since the sizes below are read only
        // once.
        QCoreApplication::processEvents();

        QCOMPARE(form.height(), height);
        QCOMPARE(form.width(), 565 - 6);
        QCOMPARE(form.minimumHeight(), form.maximumHeight()); // no resizing any more
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 form.grpSelectProduct, form.grpAction, form.grpConnection, form.grpSelectFile,
                 form.lblCaptionSelectedFile, form.lblSelectedFile})
            QVERIFY(hidden->isHidden());
        // The positions are offsets from b = 39, the same b the heights are built on. The two
        // controller labels share the row at 47, the message sits at 62, the gauge at 76 and the
        // time at 93.
        QCOMPARE(form.lblConnectedController->y(), 39 + 8);
        QCOMPARE(form.lblInfoController->y(), 39 + 8);
        QCOMPARE(form.lblPhaseMessage->y(), 39 + 23);
        QCOMPARE(form.progressBar->y(), 39 + 37);
        QCOMPARE(form.lblTimeToEnd->y(), 39 + 54);
        // The buttons get their row at 115 in both cases. Production only hides them, so the
        // position is checked even for a hidden button.
        for (QPushButton* button : {form.bitBtnDownload, form.bitBtnAbort, form.bitBtnClose}) {
            QCOMPARE(button->y(), 39 + 76);
            QCOMPARE(button->isHidden(), production);
        }
    }

    // The designed sizes hold the design platform's caption bar of 22 and
    // sizeable borders of 8: the client area is 16 narrower and 38 lower.
    void widthFollowsTheScrollBar() {
        // Shrinks and restores the form to see the width grow by the scroll bar and return, then
        // checks the size limits.
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.show();
        QCOMPARE(form.size(), QSize(565 - 16, 735 - 38));
        // At 400 high against the full 697 a vertical bar is needed. The form makes room for it by
        // going from 549 to 564 wide, so the bar covers no control.
        form.resize(565 - 16, 400); // the controls no longer fit: the scroll bar comes
        QCoreApplication::processEvents();
        QCOMPARE(form.width(), 580 - 16);
        // Back at full height the bar goes, and the form gives up the 15 pixels by itself although
        // 564 was asked for.
        form.resize(580 - 16, 735 - 38);
        QCoreApplication::processEvents();
        QCOMPARE(form.width(), 565 - 16);
        // The maximum of 564 leaves room for the bar and the minimum of 549 is the width without
        // it. In height the form may go from 112 to 702.
        QCOMPARE(form.maximumSize(), QSize(580 - 16, 740 - 38));
        QCOMPARE(form.minimumSize(), QSize(565 - 16, 150 - 38));
    }

    // The lowest visible control keeps the margin the design shows below it,
    // and the header spans the client area.
    void noBandStaysBelowTheLowestControls_data() {
        // Each margin is the client height less the bottom edge of the lowest control: 697 - 685 =
        // 12 for the full form, 151 - 140 = 11 for the compact one and 126 - 106 = 20 in
        // production, where the buttons no longer count.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("margin");
        QTest::newRow("full") << "full" << 697 - 685;           // below the buttons
        QTest::newRow("compact") << "compact" << 151 - 140;     // below the buttons
        QTest::newRow("production") << "production" << 126 - 106; // below the times
    }

    void noBandStaysBelowTheLowestControls() {
        QFETCH(QString, layout);
        QFETCH(int, margin);
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.show();
        // The full layout is the form as first shown, so compactLayout is called for the other two
        // rows only, again with production set first.
        if (layout != "full") {
            form.production = layout == "production";
            form.compactLayout();
        }
        QCoreApplication::processEvents();
        int lowest = 0;
        // Takes only siblings of the header panel, because geometry is relative to the parent and
        // the coordinates of nested controls could not be compared. The header itself is left out.
        // QRect::bottom is the last row inside the rectangle, so 1 is added to get the edge.
        for (QWidget* control : form.findChildren<QWidget*>())
            if (control->isVisibleTo(&form) && control != form.pnlBottomCustom &&
                control->parentWidget() == form.pnlBottomCustom->parentWidget())
                lowest = std::max(lowest, control->geometry().bottom() + 1);
        // Both values are client coordinates, so the difference is the empty band under the lowest
        // control.
        QCOMPARE(form.height() - lowest, margin);
        QCOMPARE(form.pnlBottomCustom->width(), form.width());
    }

    // Widgets do not exist while the rows are built, so each row names its control by a string
    // that the test looks up later. The role travels as an int and is cast back before use.
    void designedColours_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("header") << "pnlBottomCustom" << int(QPalette::Window)
                                << QColor(211, 207, 199);
        QTest::newRow("description")
            << "memoDescription" << int(QPalette::Base) << QColor(187, 188, 177);
        QTest::newRow("caption ground")
            << "lblCaptionSelectedFile" << int(QPalette::Window) << QColor(227, 224, 219);
        QTest::newRow("caption text")
            << "lblInfoController" << int(QPalette::WindowText) << QColor(112, 56, 5);
        QTest::newRow("file ground")
            << "lblSelectedFile" << int(QPalette::Window) << QColor(187, 188, 177);
        QTest::newRow("step text")
            << "lblPhaseMessage" << int(QPalette::WindowText) << QColor(112, 56, 5);
        QTest::newRow("retry text")
            << "lblRetryCnt" << int(QPalette::WindowText) << QColor(128, 0, 0);
        QTest::newRow("gauge") << "progressBar" << int(QPalette::Highlight) << QColor(0, 0, 128);
        QTest::newRow("link") << "lblTolvekSite" << int(QPalette::WindowText) << QColor(0, 0, 255);
    }

    // The form is never shown here: the colours must be in the palettes as soon as the constructor
    // is done.
    void designedColours() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QColor, expected);
        AppTree tree;
        // Stands before the form so that it is already in place during construction, here on a
        // tree without a catalogue.
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        // Ties the names in the rows to the widgets of this form. A new row needs an entry here
        // too, as at() throws for a name it does not find.
        const std::map<QString, QWidget*> controls{
            {"pnlBottomCustom", form.pnlBottomCustom},
            {"memoDescription", form.memoDescription},
            {"lblCaptionSelectedFile", form.lblCaptionSelectedFile},
            {"lblInfoController", form.lblInfoController},
            {"lblSelectedFile", form.lblSelectedFile},
            {"lblPhaseMessage", form.lblPhaseMessage},
            {"lblRetryCnt", form.lblRetryCnt},
            {"progressBar", form.progressBar},
            {"lblTolvekSite", form.lblTolvekSite}};
        QCOMPARE(colour(controls.at(control), static_cast<QPalette::ColorRole>(role)), expected);
    }

    // The lowest byte is red and the highest of the three is blue. 0x123456 gives red 0x56, green
    // 0x34 and blue 0x12; its three bytes differ, so any swap of channels would show.
    void colourValuesAreBlueGreenRed() {
        QCOMPARE(toQColor(0x808000), QColor(0, 128, 128));
        QCOMPARE(toQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    }

    // Samples controls from inside the groups and from outside them. isEnabled also reports false
    // for a child of a disabled parent, so it does not matter whether the group or the control
    // itself was switched off.
    void enableControlsReachesEveryControlOfTheFourGroups() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.enableControls(false);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form.cmbProductType, form.optActionUpload, form.cmbSelectComPort,
                 form.chkFullDownload, form.lstExistingBinaryFile, form.bitBtnFormat_WEB,
                 form.edtWebSiteDir})
            QVERIFY(!control->isEnabled());
        // These stand outside the four groups and must stay as they were.
        for (QWidget* control :
             std::initializer_list<QWidget*>{form.bitBtnDownload, form.bitBtnClose,
                                             form.progressBar, form.lblConnectedController})
            QVERIFY(control->isEnabled());
        QVERIFY(!form.bitBtnAbort->isEnabled()); // designed disabled, and left so
        form.enableControls(true);
        QVERIFY(form.bitBtnFormat_WEB->isEnabled() && form.cmbProductType->isEnabled());
    }

    // The version is added by the first show, not by the constructor, and a later show must not
    // add it a second time.
    void captionGainsTheVersionOnTheFirstShowOnly() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.windowTitle(), QStringLiteral("Velmora"));
        form.show();
        // Built from the same product version the program reads, so the test holds for any version
        // number.
        const QString shown =
            "Velmora - Version " + QString::fromStdU16String(KELMO::getProductVersion());
        QCOMPARE(form.windowTitle(), shown);
        form.cmdLineMode = true; // a command-line run hides and shows the form again
        form.hide();
        form.show();
        QCOMPARE(form.windowTitle(), shown);
    }

    // Reads the form before it is shown, so these are the values construction alone leaves behind.
    void statusAreaStartsEmpty() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.lblPhaseMessage->text(), QString());
        QCOMPARE(form.lblConnectedController->text(), QStringLiteral("---"));
        QVERIFY(form.lblRetryCnt->isHidden() && form.imgProgress->isHidden() &&
                form.Bevel2->isHidden());
        // The report box is hidden, disabled and unticked, so it cannot count as chosen before
        // something offers it.
        QVERIFY(form.chbShowReportAfterDwl->isHidden() && !form.chbShowReportAfterDwl->isEnabled());
        QVERIFY(!form.chbShowReportAfterDwl->isChecked());
        // The web folder and web file fields share one row, and the two choices compared next
        // start at the same left edge.
        QCOMPARE(form.edtWebSiteFile->y(), form.edtWebSiteDir->y());
        QCOMPARE(form.rbDownloadAll_WEB->x(), form.chkUseExistingFile->x());
        // The gauge runs to 1000 rather than 100, so a progress value of 500 is half of the bar.
        QCOMPARE(form.progressBar->maximum(), 1000);
    }

    // A position outside the range is drawn to the nearer end: -5 shows as 0 and 1500 as 1000. One
    // gauge takes the cases in turn, so each value is set over the one before.
    void gaugeClampsItsPosition() {
        TCGauge gauge;
        gauge.setRange(0, 1000);
        const std::pair<int, int> cases[] = {
            {-5, 0}, {0, 0}, {500, 500}, {1000, 1000}, {1500, 1000}};
        for (const auto& [given, shown] : cases) {
            gauge.setProgress(given);
            QCOMPARE(gauge.value(), shown);
        }
    }

    // A short result leaves the window at its designed 378 by 200. The first colour passed goes to
    // the upper line and the second to the lower one.
    void resultWindowShowsTheOutcome() {
        bool seen = false;
        whenModalOpens([&](QWidget* modal) {
            // A failed check inside the callback returns from the callback only. Here that happens
            // before seen is set, so a window of the wrong type also fails the check after the
            // call.
            auto* form = dynamic_cast<TfrmMessage*>(modal);
            QVERIFY(form);
            seen = true;
            QCOMPARE(form->windowTitle(), QStringLiteral("Programming Result"));
            QCOMPARE(form->lblMessage1->text(), QStringLiteral("ERROR"));
            QCOMPARE(form->lblMessage2->text(), QString());
            QCOMPARE(colour(form->lblMessage1, QPalette::WindowText), QColor(255, 0, 0));
            QCOMPARE(colour(form->lblMessage2, QPalette::WindowText), QColor(0, 0, 0));
            QCOMPARE(form->size(), QSize(378, 200));
            QVERIFY(!form->lblMessage1->wordWrap());
        });
        // Blocks until the window is closed, so the callback has to be registered before this
        // line.
        showResultMessage(clRed, clBlack, "Programming Result", "ERROR", "");
        QVERIFY(seen);
    }

    // The result text is read whole: wrapped within the window, which grows as far
    // as its screen allows; a text larger than the screen shows its start, cut at
    // its last line with an ellipsis, and the whole as the tool tip. Never cut at
    // both ends.
    void resultWindowShowsTheWholeText_data() {
        // "whole" tells whether the text is expected to fit on the screen and be shown without a
        // cut.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QString path = "/opt/station";
        // Grows the path to at least 280 characters; the 24 of the file part bring it to 304 or
        // more. Taking the last 300 then gives the exact length and keeps the file name at the
        // end.
        while (path.size() < 280)
            path += "/folder_of_the_station_" + QString::number(path.size());
        path += "/Kernel/kernel_tk200.bin";
        path = path.right(300);
        QVERIFY(path.size() == 300);
        const QString missing = "Cannot read kernel!\n" + path + ": No such file or directory";
        QTest::newRow("a 300-character path") << missing << true;
        QTest::newRow("a line of its own")
            << QStringLiteral("Download OK \nElapsed Time: 0 min and 3 sec!") << true;
        // One message is 20 + 300 + 27 = 347 characters, so forty of them make 13880.
        QTest::newRow("larger than the screen") << missing.repeated(40) << false;
    }

    void resultWindowShowsTheWholeText() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        // Wrapping breaks lines at places the text does not mark and may drop blanks there. With
        // line feeds and blanks removed from both sides, only lost or added characters make a
        // difference.
        const auto bare = [](QString lines) { return lines.remove(u'\n').remove(u' '); };
        bool seen = false;
        whenModalOpens([&](QWidget* modal) {
            auto* form = dynamic_cast<TfrmMessage*>(modal);
            QVERIFY(form);
            seen = true;
            // The frame and the final position are known only once the window is on the screen, so
            // the geometry is read after this wait.
            QVERIFY(QTest::qWaitForWindowExposed(form));
            const QRect screen = form->screen()->availableGeometry();
            QVERIFY2(screen.contains(form->frameGeometry()),
                     qPrintable(QString("%1x%2").arg(form->width()).arg(form->height())));
            // However far the text makes the window grow, the label must end above the Close
            // button.
            QVERIFY(form->lblMessage2->geometry().bottom() < form->btnClose->y());
            QCOMPARE(form->lblMessage1->text(), QStringLiteral("ERROR"));

            const QStringList shown = form->lblMessage2->shownLines();
            QVERIFY(bare(text).startsWith(bare(shown.first()))); // its start is never lost
            const QChar ellipsis(0x2026);
            if (whole) {
                // Joined again, the lines give back the whole text, and no ellipsis may appear
                // when nothing was cut.
                QCOMPARE(bare(shown.join(QString())), bare(text));
                QVERIFY(!shown.join(QString()).contains(ellipsis));
            } else {
                QVERIFY(shown.last().endsWith(ellipsis));
                // Without its ellipsis, what is shown must be a plain beginning of the text, with
                // no gap in the middle.
                QVERIFY(bare(text).startsWith(bare(shown.join(QString()).chopped(1))));
                // The cut line adds no blank where its text had none (after a "/").
                QVERIFY2(QString(text).replace(u'\n', u' ').contains(shown.last().chopped(1)),
                         qPrintable(shown.last()));
                // Removes a tool tip that may still be up, so the visibility check can only be met
                // by the event sent next.
                QToolTip::hideText();
                const QPoint at(10, 10);
                // Sent straight to the label, which spares the test the mouse movement and the
                // delay before a tool tip appears.
                QHelpEvent help(QEvent::ToolTip, at, form->lblMessage2->mapToGlobal(at));
                QApplication::sendEvent(form->lblMessage2, &help);
                QVERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), text);
            }
        });
        showResultMessage(clRed, clBlack, "Programming Result", "ERROR", fromQ(text));
        QVERIFY(seen);
    }

    // The result text as written: each empty line one line, no more, so the text
    // sits in the middle of its place and shows whole as long as it fits.
    void resultTextTakesTheLinesItIsWrittenIn_data() {
        // An empty text still counts as one line, a line feed at the end opens a further empty
        // line, and a line of blanks only comes out empty.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no text") << "" << QStringList{""};
        QTest::newRow("one line") << "A" << QStringList{"A"};
        QTest::newRow("an empty line between") << "A\n\nB" << QStringList{"A", "", "B"};
        QTest::newRow("two empty lines between") << "A\n\n\nB" << QStringList{"A", "", "", "B"};
        QTest::newRow("an empty first line") << "\nA" << QStringList{"", "A"};
        QTest::newRow("an empty last line") << "A\n" << QStringList{"A", ""};
        QTest::newRow("a line of blanks") << "A\n  \nB" << QStringList{"A", "", "B"};
    }

    void resultTextTakesTheLinesItIsWrittenIn() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        bool seen = false;
        whenModalOpens([&](QWidget* modal) {
            auto* form = dynamic_cast<TfrmMessage*>(modal);
            QVERIFY(form);
            seen = true;
            TWrappedText* label = form->lblMessage2;
            const int spacing = label->fontMetrics().lineSpacing();
            // lines splits for a given width and shownLines gives what is displayed. Where nothing
            // is cut the two must agree, and the height asked for is the number of lines times the
            // line spacing.
            QCOMPARE(label->lines(label->width()), lines);
            QCOMPARE(label->heightForWidth(label->width()), lines.size() * spacing);
            QCOMPARE(label->shownLines(), lines);
            // Lines that fit the designed place keep the designed window; more make it taller.
            const int designedPlace = 57;
            // With a spacing of 20, for example, two lines need 40 and leave the height at 200,
            // while three need 60 and make it 203. The width stays at 378.
            QCOMPARE(form->size(),
                     QSize(378, 200 + std::max<int>(0, lines.size() * spacing - designedPlace)));
        });
        showResultMessage(clRed, clBlack, "Programming Result", "ERROR", fromQ(text));
        QVERIFY(seen);
    }

    // The remaining time shows its name and value whole where the row has room,
    // and, longer than the row, keeps its value: it is cut at its start.
    void timeLabelKeepsItsValue() {
        // Uses long captions on both labels of the row, because the room for the remaining time
        // depends on how far the elapsed time reaches.
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.show();
        form.lblElapsedTime->setCaption(QStringLiteral("Verstrichene Zeit: 00:00:04"));
        const QString remaining = QStringLiteral("Verbleibende Zeit bis zum Ende: 00:00:06");
        form.lblTimeToEnd->setCaption(remaining);
        QCOMPARE(form.lblTimeToEnd->shownCaption(), remaining);
        // QRect::right is the last column inside, so a label starting at 370 and 169 wide ends at
        // 538. A label widened for a longer caption must grow to the left from there.
        QCOMPARE(form.lblTimeToEnd->geometry().right(), 370 + 169 - 1); // right-aligned as designed
        QVERIFY(!form.lblTimeToEnd->geometry().intersects(form.lblElapsedTime->geometry()));

        // Eight repetitions exceed the row. The start gives way to an ellipsis and the time at the
        // end stays readable, still without touching the neighbour.
        const QString tooLong = QStringLiteral("Verbleibende Zeit ").repeated(8) + ": 00:00:06";
        form.lblTimeToEnd->setCaption(tooLong);
        const QString shown = form.lblTimeToEnd->shownCaption();
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(": 00:00:06"),
                 qPrintable(shown));
        QVERIFY(!form.lblTimeToEnd->geometry().intersects(form.lblElapsedTime->geometry()));
    }

    void qtPresenterShowsBoxesFromAnyThread() {
        installQtMessagePresenter();
        QString title, text;
        whenModalOpens([&](QWidget* modal) {
            title = modal->windowTitle();
            text = qobject_cast<QMessageBox*>(modal)->text();
        });
        // Returns after the box has been closed, so title and text are filled in when the next
        // lines read them.
        KELMO::showWarning(u"on the main thread");
        QCOMPARE(title, QStringLiteral("Warning"));
        QCOMPARE(text, QStringLiteral("on the main thread"));

        // Registered anew, since the earlier callback was for the first box.
        whenModalOpens([&](QWidget* modal) {
            title = modal->windowTitle();
            text = qobject_cast<QMessageBox*>(modal)->text();
        });
        std::atomic<bool> done{false};
        std::thread worker([&] {
            KELMO::showInfoBox(u"from the engine's thread");
            done = true;
        });
        // Keeps the event loop running while the worker waits. Widgets belong to the main thread,
        // so joining at once would block the very loop that has to show the worker's box.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        worker.join();
        QCOMPARE(title, QStringLiteral("Info"));
        QCOMPARE(text, QStringLiteral("from the engine's thread"));
        removeQtMessagePresenter();
    }

    // While messages are held, showError returns without opening a box; no callback is registered
    // yet that could deal with one.
    void keptBoxesAreShownInAnInteractiveRun() {
        holdQtMessages();
        KELMO::showError(u"while the command line is undecided");
        QString title, text;
        whenModalOpens([&](QWidget* modal) {
            title = modal->windowTitle();
            text = qobject_cast<QMessageBox*>(modal)->text();
        });
        // False stands for an interactive run: the kept box opens during this call, so its
        // callback is registered just before.
        releaseQtMessages(false);
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(text, QStringLiteral("while the command line is undecided"));
        removeQtMessagePresenter();
    }

    // A command-line run never waits on a box: kept ones and later ones, from any
    // thread, go to the trace log (and standard error) and the caller goes on.
    void boxesOfACommandLineRunAreWrittenToTheTraceLog() {
        holdQtMessages();
        KELMO::showWarning(u"kept warning");
        releaseQtMessages(true);
        std::thread worker([] { KELMO::showInfoBox(u"from the engine's thread"); });
        // Joining without an event loop works here because the worker's box is written out instead
        // of shown.
        worker.join();
        QVERIFY(!QApplication::activeModalWidget());
        const std::string trace = log.text();
        QVERIFY(trace.find("kept warning") != std::string::npos);
        QVERIFY(trace.find("from the engine's thread") != std::string::npos);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
QTEST_MAIN(Layout)
#include "LayoutTest.moc"
