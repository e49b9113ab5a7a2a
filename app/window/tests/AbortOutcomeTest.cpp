// One outcome, told the same in the end box and the status line: window, engine
// and a simulated mode 1 controller together, the engine on virtual time, the
// Abort button clicked at chosen points of a download with its verification,
// and the abort's warning closed before or after the end box.
#include "OperationFixture.h"

#include "app/window/Controls.h"

#include "platform/Clock.h"
#include "sim/Controller.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace window_testing;
using namespace KELMO::CTRLORB;
using platform::MessageKind;
using sim::Request;

namespace {

// A download mode 1 product as the simulated controller below is built: one
// flash range of eight blocks; lines of type 1, whose release into run mode
// waits, so that an abort can come after the verification.
const char* const processor =
    "<InitRam>0x0200</InitRam><PrgModeNumLine>1</PrgModeNumLine><BIROMRate>38400</BIROMRate>"
    "<KernelRate>115200</KernelRate><MinFLASH>0x8000</MinFLASH><MaxFLASH>0x9000</MaxFLASH>"
    "<FlashBaseAddr>0x8000</FlashBaseAddr><TimeActiveReset>100</TimeActiveReset>"
    "<GeneralTimeOut>5000</GeneralTimeOut><Kernel>..\\Kernel\\k1.bin</Kernel>";

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0x7F);
    return bytes;
}

// Virtual time whose sleeps the worker can be stopped in: at the first sleep
// where parkWhen holds, it waits until the test lets it go on.
class ParkingClock final : public platform::Clock {
public:
    std::int64_t nowMs() override { return now.load(); }
    void sleepMs(std::int64_t ms) override {
        if (ms > 0) now.fetch_add(ms);
        std::unique_lock lock(mutex);
        if (parkWhen && !wasParked && parkWhen()) {
            wasParked = true;
            parked = true;
            moved.wait_for(lock, std::chrono::seconds(60), [this] { return !parked; });
        }
    }
    // Set before the engine starts.
    std::function<bool()> parkWhen;

    bool isParked() {
        std::lock_guard lock(mutex);
        return parked;
    }
    void goOn() {
        {
            std::lock_guard lock(mutex);
            parked = false;
        }
        moved.notify_all();
    }

private:
    std::atomic<std::int64_t> now{1000};
    std::mutex mutex;
    std::condition_variable moved;
    bool parked = false;
    bool wasParked = false;
};

int requests(const sim::Controller& controller, Request request) {
    int n = 0;
    for (const auto& e : controller.exchanges()) n += e.request == request;
    return n;
}

enum class Abort { None, DuringTheVerification, AfterTheVerification };

} // namespace

class AbortOutcome : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{{"/dev/ttyS4", "COM5"}}};

private slots:
    void endBoxAndStatusLineAgree_data() {
        QTest::addColumn<int>("abort");
        QTest::addColumn<bool>("corruptRead");
        QTest::addColumn<bool>("warningClosedFirst");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("result"); // a pattern
        QTest::addColumn<QString>("phase");
        // The engine's texts are their ids here, the common texts their English defaults.
        const QString ok = "STR_MSG_DOWNLOAD_OK \nElapsed Time: [0-9]+ min and [0-9]+ sec!";
        const QString finishedOk = q(KELMO::STR_MSG_FINISHED) + ": STR_MSG_DOWNLOAD_OK";
        const QString readError = "STR_MSG_READ_BLOCK_ERROR: " + q(KELMO::STR_MSG_CRC_ERROR) + "!";
        const QString aborted = q(KELMO::STR_MSG_FINISHED + ": " + KELMO::STR_MSG_DOWNLOAD_ABORTED + "!");
        QTest::newRow("ok") << int(Abort::None) << false << false << int{DwlState::Finished} << ok
                            << finishedOk;
        QTest::newRow("error") << int(Abort::None) << true << false << int{DwlState::Failed}
                               << QRegularExpression::escape(readError)
                               << q(KELMO::STR_MSG_FINISHED) + ": " + readError;
        for (const bool first : {true, false}) {
            const QString order = first ? ", warning closed first" : ", end box first";
            QTest::newRow(qPrintable("aborted" + order))
                << int(Abort::DuringTheVerification) << false << first << int{DwlState::Aborted}
                << "STR_MSG_ABORTED " << aborted;
            QTest::newRow(qPrintable("finished before the abort" + order))
                << int(Abort::AfterTheVerification) << false << first << int{DwlState::Finished} << ok
                << finishedOk;
            QTest::newRow(qPrintable("error after the abort" + order))
                << int(Abort::DuringTheVerification) << true << first << int{DwlState::Failed}
                << QRegularExpression::escape(readError) << q(KELMO::STR_MSG_FINISHED) + ": " + readError;
        }
    }

    void endBoxAndStatusLineAgree() {
        QFETCH(int, abort);
        QFETCH(bool, corruptRead);
        QFETCH(bool, warningClosedFirst);
        QFETCH(int, state);
        QFETCH(QString, result);
        QFETCH(QString, phase);

        AppTree tree;
        tree.catalogue(product("TK-200", 1, "<HW_FAMILY>TK2</HW_FAMILY>", processor));
        tree.write("Kernel/k1.bin", pattern(600));
        tree.write("Products/app.pxdb", pattern(5 * 512));

        ParkingClock clock;
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        sim::Mode1Setup setup;
        setup.bootRate = 38400;
        setup.kernelRate = 115200;
        setup.flashBase = 0x8000;
        setup.ranges = {{0x8000, 0x9000}};
        controller.setMode1(setup);
        controller.setIdentity({"TK-200", "TK2", 1});
        // The second block read back arrives damaged.
        if (corruptRead)
            controller.addFault({.on = Request::Kernel1Read, .kind = sim::FaultKind::Corrupt, .nth = 2, .index = 100});
        if (Abort(abort) == Abort::DuringTheVerification)
            clock.parkWhen = [&controller] { return requests(controller, Request::Kernel1Read) >= 2; };
        if (Abort(abort) == Abort::AfterTheVerification)
            clock.parkWhen = [] { return dwlPhaseText.get() == "STR_MSG_DOWNLOAD_SUCCESSFULLY"; };

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.lastComPortNumber = 5; // no pulse
        form.setChecked(form.chkUseExistingFile, false);
        form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
        form.setChecked(form.chkCheckFlashAfterDownload, true);
        QVERIFY(!form.chkCheckFlashAfterDownload->isHidden());
        form.show();
        const auto endBoxShown = [&] { return !texts(boxes, MessageKind::InfoBox).empty(); };
        boxes.whileOpen = [&](const RecordedBoxes::Box& box) {
            if (box.kind != MessageKind::Warning) return;
            clock.goOn();
            if (!warningClosedFirst) QVERIFY(waitInLoop(endBoxShown));
        };
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);

        if (Abort(abort) != Abort::None) {
            QVERIFY(waitInLoop([&] { return clock.isParked(); }));
            QTest::mouseClick(form.bitBtnAbort, Qt::LeftButton);
            QCOMPARE(texts(boxes, MessageKind::Warning).size(), size_t{1});
        }
        QVERIFY(waitInLoop([&] { return endBoxShown() && !form.timer->isActive(); }));

        // What the engine did, told alike by both.
        const std::vector<QString> endBox = texts(boxes, MessageKind::InfoBox);
        QCOMPARE(endBox.size(), size_t{1});
        QVERIFY2(QRegularExpression("^" + result + "$").match(endBox[0]).hasMatch(), qPrintable(endBox[0]));
        QCOMPARE(endBox[0], q(dwlResultText.get()));
        QCOMPARE(form.lblPhaseMessage->text(), phase);
        QCOMPARE(form.lblPhaseMessage->text(), q(dwlPhaseText.get()));
        QCOMPARE(form.progressBar->value(), state == DwlState::Finished ? 1000 : 0);
        QVERIFY(shutdownDwlEngine(60000));

        // The trace log names the request and the end.
        const std::string trace = log.text();
        if (Abort(abort) != Abort::None)
            QVERIFY2(trace.find("Abort requested by the user") != std::string::npos, trace.c_str());
        const char* const stateName = state == DwlState::Finished ? "Finished" : state == DwlState::Failed ? "Failed" : "Aborted";
        QVERIFY2(trace.find(std::string("End of operation Download: ") + stateName + "; result: \"") !=
                     std::string::npos,
                 trace.c_str());
    }
};

QTEST_MAIN(AbortOutcome)
#include "AbortOutcomeTest.moc"
