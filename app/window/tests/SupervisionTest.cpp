/*
 * Checks how the window watches over a running operation: the calculation of times, what a tick of
 * its timer shows, how an end is handled, and what abort and close do to a run. Engine, window and
 * test meet in shared dwl variables for state, progress and texts. With a FakeEngine the case sets
 * these itself after the start and calls timerTimer by hand; with real engines that are held back
 * it lets the event loop run, so that the window's own timer polls. Message boxes are recorded,
 * and a hook can act while one is open.
 */
#include "OperationFixture.h"

#include "app/window/Controls.h"
#include "app/window/OperationTimes.h"
#include "app/window/wndFendraTexts.h"

#include "ctrlOrb/DwlTypes.h"
#include "platform/Clock.h"
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <thread>

using namespace window_testing;
using namespace KELMO::CTRLORB;
using platform::MessageKind;

namespace {

// M0 serves the plain download and upload, W the web action. The files named here are the ones
// that prepare enters into the form.
void writeProducts(const AppTree& tree) {
    tree.catalogue(product("M0", 0, "", "<Kernel>..\\Kernel\\k0.bin</Kernel>") +
                   product("W", 2, "<ETHERNET>1</ETHERNET>"));
    tree.write("Kernel/k0.bin", "K0");
    tree.write("files/app.pxdb", "APP");
    tree.write("site/index.htm", "<html/>");
}

// A window on the tree with an operation ready to start on COM1, without a pulse.
void prepare(TfrmFendra& form, const AppTree& tree, const QString& action = "download") {
    form.lastComPortNumber = 1;
    form.cmbSelectComPort->setCurrentText(QStringLiteral("COM1"));
    if (action == "web") {
        form.cmbProductType->setCurrentIndex(form.cmbProductType->findText("W"));
        // Called by hand so that the window has taken in product W before the web action is chosen
        // on the next line.
        form.cmbProductTypeChange(&form);
        form.setChecked(form.optActionDownload_WEB, true);
        form.edtWebSiteDir->setText(q(tree.at("site")));
        return;
    }
    form.setChecked(action == "upload" ? form.optActionUpload : form.optActionDownload, true);
    // Turned off so that the path typed below is used and not a row of the list of existing files.
    form.setChecked(form.chkUseExistingFile, false);
    // A download reads app.pxdb, which writeProducts has created; an upload gets the name of a
    // file that does not exist yet.
    form.edtBinaryFile->setText(q(tree.at(action == "upload" ? "files/new.pxdb" : "files/app.pxdb")));
}

// The four groups count as one: a single one left disabled makes this false.
bool selectionEnabled(const TfrmFendra& form) {
    return form.grpSelectProduct->isEnabled() && form.grpAction->isEnabled() &&
           form.grpSelectFile->isEnabled() && form.grpConnection->isEnabled();
}

QString elapsedCaption(const char* time) {
    return q(KELMO::STR_MSG_ELAPSED_TIME + ": " + time);
}

QString remainingCaption(const char* time) {
    return q(STR_MSG_TIME_TO_END + ": " + time);
}

// Counts the engines the window makes; they are real ones.
struct CountedEngines {
    // Replaces the way the window gets its engines. The function keeps a pointer to this object,
    // so the object has to stay in place as long as engines may be started.
    CountedEngines() {
        setDwlEngineFactory([this](const KELMO::Str& port, const bVect& kernel, const bVect& program,
                                   const DwlParams& params, int op) {
            ++made;
            new DwlOrb(port, kernel, program, params, op, false);
        });
    }
    int made = 0;
};

} // namespace

class Supervision : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    // No port is listed in these cases; prepare sets up COM1 by itself.
    ListedPorts ports{{}};

private slots:
    // Runs before the other slots. The data functions put window texts into their rows before
    // their case has a window, so the texts must have turned into ids by then.
    void initTestCase() {
        WindowOn<writeProducts> window; // the window's texts become their ids
    }

    void timesOfAnOperation() {
        // Compared with the next line, the size adds 16 - 9 = 7 seconds at this rate. The third
        // argument is in milliseconds and counts in whole seconds, which is why 2000 and 2999 give
        // the same.
        QCOMPARE(estimatedDuration(65536, 115200, 2000), 16);
        QCOMPARE(estimatedDuration(0, 115200, 2000), 9);
        QCOMPARE(estimatedDuration(0, 115200, 2999), 9);
        QCOMPARE(estimatedDuration(65536, 1, 2000), 9); // no rate: no transfer term
        // Cut to 32 bits this size would be 0 and add nothing to the duration; the large result
        // shows that it is carried in full.
        QCOMPARE(estimatedDuration(std::uint64_t{1} << 40, 115200, 0), 127258295); // past 32 bits
        // The second argument is the progress in thousandths. An estimate of 61 counts from 60 at
        // the start over 30 at half way down to 0 at 1000, and neither more progress nor a
        // negative estimate leads below 0.
        QCOMPARE(remainingSeconds(61, 0), std::int64_t{60});
        QCOMPARE(remainingSeconds(61, 500), std::int64_t{30});
        QCOMPARE(remainingSeconds(61, 1000), std::int64_t{0});
        QCOMPARE(remainingSeconds(61, 1200), std::int64_t{0});
        QCOMPARE(remainingSeconds(-3, 0), std::int64_t{0});
        // 3723 is 3600 + 2 * 60 + 3. A full day starts again from zero, and a negative time shows
        // as zero.
        QCOMPARE(timeOfDayText(3723), KELMO::Str("01:02:03"));
        QCOMPARE(timeOfDayText(86400 + 5), KELMO::Str("00:00:05"));
        QCOMPARE(timeOfDayText(-5), KELMO::Str("00:00:00"));
    }

    // While the name is empty, the flag decides between "checking" and "unknown". Once there is a
    // name the flag no longer matters, as the last row shows with false; an empty family appears
    // as "--".
    void controllerLabel_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("label");
        QTest::newRow("checking") << false << "" << "" << q(KELMO::STR_MSG_CHECKING_CONTROLLER);
        QTest::newRow("unknown") << true << "" << "F" << q(KELMO::STR_MSG_UNKNOWN_CONTROLLER);
        QTest::newRow("no family") << true << "TK-1" << "" << "TK-1 (HwF: --)";
        QTest::newRow("name and family") << false << "TK-1" << "K1" << "TK-1 (HwF: K1)";
    }

    void controllerLabel() {
        QFETCH(bool, checked);
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(QString, label);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        dwlIdentityChecked.store(checked);
        dwlControllerName = fromQText(name);
        dwlHwFamily = fromQText(family);
        dwlRetryCount.store(3);
        // One poll without waiting for the timer. No operation has been started here, so the
        // labels depend only on the variables set above.
        form.timerTimer(form.timer);
        QCOMPARE(form.lblConnectedController->text(), label);
        QCOMPARE(form.lblRetryCnt->text(), QStringLiteral("3"));
    }

    void progressAndTimes_data() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<int>("gauge");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("remaining");
        QTest::newRow("start") << 0 << 0 << 0 << "00:00:00" << "00:01:00";
        // 75400 ms are 75 whole seconds, shown as 1 min 15 s. Half of the progress leaves 30 of
        // the 61 estimated seconds.
        QTest::newRow("half") << 500 << 75400 << 500 << "00:01:15" << "00:00:30";
        QTest::newRow("done") << 1000 << 3723000 << 1000 << "01:02:03" << "00:00:00";
        QTest::newRow("beyond") << 1200 << 1000 << 1000 << "00:00:01" << "00:00:00";
        // 90000000 ms are 25 hours, and the display begins again after 24.
        QTest::newRow("a day and an hour") << 0 << 90000000 << 0 << "01:00:00" << "00:01:00";
        QTest::newRow("clock behind the start") << 0 << -5000 << 0 << "00:00:00" << "00:01:00";
    }

    void progressAndTimes() {
        QFETCH(int, progress);
        QFETCH(int, elapsedMs);
        QFETCH(int, gauge);
        QFETCH(QString, elapsed);
        QFETCH(QString, remaining);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        platform::VirtualClock clock(100000);
        platform::ScopedClock installed(clock);
        prepare(form, tree);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QCOMPARE(engine.started.size(), size_t{1});
        // Set after the click, so that the start cannot replace the estimate and the start time
        // that the row counts on.
        form.estimatedSeconds = 61;
        // A negative time moves the start ahead of the clock: -5000 gives 105000 while the clock
        // stays at 100000. Other rows keep the start at 100000 and let the clock advance instead.
        form.startTime = 100000 - std::min(elapsedMs, 0);
        clock.advance(std::max(elapsedMs, 0));
        dwlProgress.store(progress);
        form.timerTimer(form.timer);
        QCOMPARE(form.progressBar->value(), gauge);
        QCOMPARE(form.lblElapsedTime->text(), elapsedCaption(elapsed.toLatin1().constData()));
        QCOMPARE(form.lblTimeToEnd->text(), remainingCaption(remaining.toLatin1().constData()));
        // No end has been reported, so even the rows with a progress of 1000 or more must not
        // bring up a box.
        QVERIFY(boxes.boxes.empty());
    }

    void phaseShowsTheDetailOfAWebOperationOnly_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("label");
        QTest::newRow("web with detail") << "web" << "index.htm" << "Sending (index.htm)";
        QTest::newRow("web without detail") << "web" << "" << "Sending";
        // The detail is present here and must still be left out, since the operation is not a web
        // one.
        QTest::newRow("download with detail") << "download" << "hint" << "Sending";
    }

    void phaseShowsTheDetailOfAWebOperationOnly() {
        QFETCH(QString, action);
        QFETCH(QString, detail);
        QFETCH(QString, label);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        prepare(form, tree, action);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QCOMPARE(engine.started.size(), size_t{1});
        dwlPhaseText = "Sending";
        dwlDetailText = fromQText(detail);
        form.timerTimer(form.timer);
        QCOMPARE(form.lblPhaseMessage->text(), label);
    }

    void eachEndIsHandledOnce_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("gauge");
        // Only a finished run fills the gauge; a failed or aborted one sets it back to 0.
        QTest::newRow("finished") << int{DwlState::Finished} << 1000;
        QTest::newRow("failed") << int{DwlState::Failed} << 0;
        QTest::newRow("aborted") << int{DwlState::Aborted} << 0;
    }

    void eachEndIsHandledOnce() {
        QFETCH(int, state);
        QFETCH(int, gauge);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        platform::VirtualClock clock(0);
        platform::ScopedClock installed(clock);
        prepare(form, tree);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        dwlPhaseText = "Finished: it";
        FakeEngine::end(state, "Result\nElapsed Time: 0 min and 7 sec!", 1000);
        // The box stays open for 30 s; the labels count that time in.
        boxes.whileOpen = [&](const RecordedBoxes::Box&) {
            // The timer must have stopped before the box opens. An open box lets events through,
            // and another tick would find the same end again.
            QVERIFY(!form.timer->isActive());
            clock.advance(30000);
        };
        form.timerTimer(form.timer);
        QCOMPARE(form.progressBar->value(), gauge);
        // The first tick has set the state back to Idle, so this one finds no end to report and
        // the number of boxes stays at one.
        form.timerTimer(form.timer); // as a tick already queued would

        QCOMPARE(texts(boxes, MessageKind::InfoBox),
                 std::vector<QString>{"Result\nElapsed Time: 0 min and 7 sec!"});
        QCOMPARE(boxes.boxes.size(), size_t{1});
        QCOMPARE(dwlState.load(), int{DwlState::Idle});
        QVERIFY(!form.timer->isActive());
        QVERIFY(selectionEnabled(form));
        QVERIFY(form.bitBtnDownload->isEnabled());
        QVERIFY(form.bitBtnAbort->isEnabled()); // keeps its state
        QCOMPARE(form.lblElapsedTime->text(), elapsedCaption("00:00:30"));
        QCOMPARE(form.lblPhaseMessage->text(), QStringLiteral("Finished: it"));

        // An abort after the end changes nothing.
        form.bitBtnAbortClick(form.bitBtnAbort);
        QCOMPARE(boxes.boxes.size(), size_t{1});
        QVERIFY(form.bitBtnAbort->isEnabled());
    }

    // The poll goes on behind the abort's warning: the end box comes while it is open.
    void abortWaitsForTheEngineBehindItsWarning() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        HeldEngines held;
        prepare(form, tree);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QVERIFY(isDwlEngineRegistered());

        boxes.whileOpen = [&](const RecordedBoxes::Box& box) {
            if (box.kind != MessageKind::Warning) return;
            // The button is off while the warning is open, so a second abort cannot be asked for
            // behind it.
            QVERIFY(!form.bitBtnAbort->isEnabled());
            held.release();
            // Runs the event loop inside the open warning, which lets the timer poll the released
            // engine and show the end box on top. The test for the kind of box above keeps that
            // inner box from waiting in the same way.
            QVERIFY(waitInLoop([&] { return !texts(boxes, MessageKind::InfoBox).empty(); }));
        };
        form.bitBtnAbortClick(form.bitBtnAbort);

        QCOMPARE(texts(boxes, MessageKind::Warning), std::vector<QString>{q(MSG_WAITING_FOR_ABORT)});
        QCOMPARE(texts(boxes, MessageKind::InfoBox), std::vector<QString>{q(dwlResultText.get())});
        // Two empty texts would have passed the comparison above.
        QVERIFY(!dwlResultText.get().empty());
        QCOMPARE(form.lblPhaseMessage->text(),
                 q(KELMO::STR_MSG_FINISHED + ": " + KELMO::STR_MSG_DOWNLOAD_ABORTED + "!"));
        QVERIFY(!form.timer->isActive());
        QVERIFY(selectionEnabled(form));
        QVERIFY(form.bitBtnDownload->isEnabled());
        // After an abort the button stays off, unlike after an end without one, where it keeps its
        // state.
        QVERIFY(!form.bitBtnAbort->isEnabled());
        QCOMPARE(form.progressBar->value(), 0);
    }

    // A start while the aborted run has not ended would take that run's end
    // for its own: it is refused until the end has been handled.
    void noSecondStartBeforeTheAbortedRunHasEnded() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        HeldEngines held;
        CountedEngines engines;
        prepare(form, tree);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        form.bitBtnAbortClick(form.bitBtnAbort);
        // The button can be pressed although the engine still runs, so the refusal has to come
        // from the handler behind it.
        QVERIFY(form.bitBtnDownload->isEnabled());
        QVERIFY(form.timer->isActive());

        const std::vector<QString> waiting{q(MSG_WAITING_FOR_ABORT)};
        // Emptied so that the warning found below belongs to the second start and not to the
        // abort.
        boxes.boxes.clear();
        form.bitBtnDownloadClick(form.bitBtnDownload); // the engine is still registered
        QCOMPARE(texts(boxes, MessageKind::Warning), waiting);
        QCOMPARE(engines.made, 1);

        // Ended, but its end not handled yet: still refused.
        held.release();
        // Waits by sleeping and not in the event loop. The timer therefore cannot fire, and the
        // run has ended while its end is still unhandled. The limit of 60000 rounds keeps a stuck
        // engine from blocking the test.
        for (int i = 0; i < 60000 && dwlState.load() != DwlState::Aborted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCOMPARE(dwlState.load(), int{DwlState::Aborted});
        // The engine is gone from the register, so asking for a registered engine would not be
        // enough to refuse the next start.
        QVERIFY(!isDwlEngineRegistered());
        boxes.boxes.clear();
        // Another button that starts an operation; the rule holds for it as well as for the
        // download.
        form.bitBtnFormat_WEBClick(form.bitBtnFormat_WEB);
        QCOMPARE(texts(boxes, MessageKind::Warning), waiting);
        QCOMPARE(engines.made, 1);

        QVERIFY(waitInLoop([&] { return !texts(boxes, MessageKind::InfoBox).empty(); }));
        QVERIFY(!form.timer->isActive());
    }

    // The window goes at once; its box comes once the engine has stopped, and
    // tells the abort only for a run the request ended.
    void closingDuringAnUploadAbortsAndSaves() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        EnginesAwaitingTheRequest awaiting;
        prepare(form, tree, "upload");
        // Shown first, so that the form being hidden when the box appears is the work of the
        // close.
        form.show();
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QVERIFY(isDwlEngineRegistered());
        form.edtUsername->setText(QStringLiteral("changed while running"));
        bool stoppedAtTheBox = false;
        boxes.whileOpen = [&](const RecordedBoxes::Box&) {
            // A wait of 0 does not give the engine more time: it tells whether it had stopped
            // before the box opened.
            stoppedAtTheBox = form.isHidden() && waitForDwlEngine(0);
        };

        form.bitBtnCloseClick(form.bitBtnClose);

        QCOMPARE(texts(boxes, MessageKind::Warning),
                 std::vector<QString>{q(KELMO::STR_MSG_UPLOAD_ABORTED + "!")});
        QVERIFY(texts(boxes, MessageKind::InfoBox).empty());
        QVERIFY(stoppedAtTheBox);
        QVERIFY(!form.timer->isActive());
        QCOMPARE(dwlState.load(), int{DwlState::Idle}); // the close took the end
        QCOMPARE(QString::fromStdString(storedSettings(tree.path("Config/Fendra.ini"))
                                            .readString("SETTINGS", "Username", "")),
                 QStringLiteral("changed while running"));
        QVERIFY2(log.text().find("End of operation Upload: Aborted") != std::string::npos, log.text().c_str());
    }

    // A run that ended before the close's request could stop it tells its own end
    // in the box, as its end box would have, whether the end had been polled or not.
    void closingAfterTheRunEndedTellsThatEnd_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("result");
        QTest::newRow("failed") << int{DwlState::Failed} << "Write cmd error!";
        QTest::newRow("finished") << int{DwlState::Finished} << "Download OK! \nElapsed Time: 0 min and 1 sec!";
    }

    void closingAfterTheRunEndedTellsThatEnd() {
        QFETCH(int, state);
        QFETCH(QString, result);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine fake;
        prepare(form, tree);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QVERIFY(form.timer->isActive());
        // No tick runs between this end and the close, so it is the close that finds it and not
        // the timer.
        FakeEngine::end(state, fromQText(result), 1000, state == DwlState::Finished);

        form.bitBtnCloseClick(form.bitBtnClose);

        QCOMPARE(texts(boxes, MessageKind::InfoBox), std::vector<QString>{result});
        // The run was over before the request, so the box must not speak of an abort.
        QVERIFY(texts(boxes, MessageKind::Warning).empty());
        QCOMPARE(dwlState.load(), int{DwlState::Idle});
        QVERIFY(form.isHidden());
    }

    // A production line reads how the closed run ended: the report waits for
    // the engine's end, whichever it was, and whichever way the window closed.
    void closingAProductionRunReportsTheEnginesEnd_data() {
        QTest::addColumn<bool>("endedBeforeTheClose");
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<QString>("report");
        // The report has OK or ERROR in its first line and the text of the end after it. The
        // aborted one shows an id because the window's texts are ids in these tests.
        const QString aborted = "ERROR\r\nSTR_MSG_ABORTED \r\n";
        const QString finished = "OK\r\nDownload OK! \nElapsed Time: 0 min and 1 sec!\r\n";
        QTest::newRow("aborted by the close") << false << false << aborted;
        QTest::newRow("aborted by the Close button") << false << true << aborted;
        QTest::newRow("finished, its end not yet polled") << true << false << finished;
        QTest::newRow("finished, closed by the Close button") << true << true << finished;
    }

    void closingAProductionRunReportsTheEnginesEnd() {
        QFETCH(bool, endedBeforeTheClose);
        QFETCH(bool, closeButton);
        QFETCH(QString, report);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        // Only one of the two is created, depending on the row, yet both must last until the case
        // ends; an optional allows for that.
        std::optional<FakeEngine> fake;
        std::optional<EnginesAwaitingTheRequest> awaiting;
        if (endedBeforeTheClose) {
            fake.emplace();
        } else {
            // A real engine that waits for the close's termination request before its job starts.
            awaiting.emplace();
        }
        prepare(form, tree);
        form.cmdLineMode = true;
        form.verbose = true;
        form.production = true;
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QVERIFY(form.timer->isActive());
        if (endedBeforeTheClose)
            FakeEngine::end(DwlState::Finished, "Download OK! \nElapsed Time: 0 min and 1 sec!", 1000, true);

        if (closeButton)
            form.bitBtnCloseClick(form.bitBtnClose);
        else
            form.close();

        QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))), report);
        QVERIFY(form.isHidden());
        // In a production run the report file takes the place of the boxes, as nobody may be there
        // to close one.
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(dwlState.load(), int{DwlState::Idle});
        if (!endedBeforeTheClose) {
            const std::string trace = log.text();
            const auto closed = trace.find("The window was closed during the operation: abort requested");
            QVERIFY2(closed != std::string::npos, trace.c_str());
            // The search begins at the line of the close, so the end has to be logged after the
            // request for the abort.
            QVERIFY2(trace.find("End of operation Download: Aborted", closed) != std::string::npos, trace.c_str());
        }
    }

    void closingEndsTheLoopAndShowsAFailedSave() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        // Never shown: closing a hidden form must end the loop too.
        fs::remove_all(tree.path("Config"));
        // Fires once the loop below is running. The Config folder was removed before, so the save
        // during the close must fail.
        QTimer::singleShot(0, &form, [&form = form] { form.close(); });
        // If the close does not end the loop, this ends it after a minute with code 1, and the
        // check fails instead of hanging.
        QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        // The failed save is told in one box and does not keep the window from closing.
        QCOMPARE(boxes.boxes.size(), size_t{1});
        QCOMPARE(boxes.boxes[0].kind, MessageKind::Error);
        QVERIFY(boxes.boxes[0].text.startsWith("Cannot create file "));
    }

private:
    static KELMO::Str fromQText(const QString& text) { return text.toStdString(); }
};

QTEST_MAIN(Supervision)
#include "SupervisionTest.moc"
