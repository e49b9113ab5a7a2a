#include "OperationFixture.h"

#include "app/BoxKeyGuard.h"
#include "app/QtMessagePresenter.h"
#include "app/window/Controls.h"
#include "app/window/wndFendraTexts.h"

#include "platform/Clock.h"
#include "platform/tests/PseudoTerminal.h"
#include "sim/Controller.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>
#include <sys/file.h>
#include <unistd.h>

using namespace window_testing;
using namespace KELMO::CTRLORB;
using platform::MessageKind;
using sim::Request;

namespace {

// A download mode 0 product as the simulator's controller is built.
const char* const processor =
    "<InitRam>0x2000</InitRam><UseEraseChip>1</UseEraseChip><EraseChipTimeout>20000</EraseChipTimeout>"
    "<BIROMRate>9600</BIROMRate><KernelRate>115200</KernelRate><FlashBaseAddr>0x080000</FlashBaseAddr>"
    "<TimeActiveReset>100</TimeActiveReset><Kernel>..\\Kernel\\k0.bin</Kernel><Blocks>"
    "<Block><Id>0</Id><From>0x0000</From><Length>0x1000</Length></Block>"
    "<Block><Id>1</Id><From>0x4000</From><Length>0x0800</Length></Block>"
    "<Block><Id>2</Id><From>0x8000</From><Length>0x2000</Length></Block></Blocks>";

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0x7F);
    return bytes;
}

// A download mode 1 product as the simulated controller below is built: one
// flash range of eight blocks; lines of type 1, whose release into run mode
// waits, so that an abort can come after the verification.
const char* const mode1Processor =
    "<InitRam>0x0200</InitRam><PrgModeNumLine>1</PrgModeNumLine><BIROMRate>38400</BIROMRate>"
    "<KernelRate>115200</KernelRate><MinFLASH>0x8000</MinFLASH><MaxFLASH>0x9000</MaxFLASH>"
    "<FlashBaseAddr>0x8000</FlashBaseAddr><TimeActiveReset>100</TimeActiveReset>"
    "<GeneralTimeOut>5000</GeneralTimeOut><Kernel>..\\Kernel\\k1.bin</Kernel>";

// Virtual time whose sleeps the worker can be stopped in: at the first sleep
// where parkWhen holds, it waits until the test lets it go on.
class ParkingClock final : public platform::Clock {
public:
    std::int64_t nowMs() override { return now.load(); }
    void sleepMs(std::int64_t ms) override {
        if (ms > 0) now.fetch_add(ms);
        // Looked at outside the lock: the condition takes the simulator's and the status' own.
        if (!parkWhen || wasParked.load() || !parkWhen()) return;
        std::unique_lock lock(mutex);
        wasParked.store(true);
        parked = true;
        moved.wait_for(lock, std::chrono::seconds(60), [this] { return !parked; });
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
    std::atomic<bool> wasParked{false};
};

// The mode 1 product, its kernel and an application of five blocks.
void writeMode1Product(const AppTree& tree, const std::string& processor) {
    tree.catalogue(product("TK-200", 1, "<HW_FAMILY>TK2</HW_FAMILY>", processor));
    tree.write("Kernel/k1.bin", pattern(600));
    tree.write("Products/app.pxdb", pattern(5 * 512));
}

// The controller the mode 1 product is built for.
void playMode1(sim::Controller& controller) {
    sim::Mode1Setup setup;
    setup.bootRate = 38400;
    setup.kernelRate = 115200;
    setup.flashBase = 0x8000;
    setup.ranges = {{0x8000, 0x9000}};
    controller.setMode1(setup);
    controller.setIdentity({"TK-200", "TK2", 1});
}

// The product's application chosen on COM5, which needs no pulse.
void chooseTheApplication(TfrmFendra& form, const AppTree& tree) {
    form.lastComPortNumber = 5;
    form.setChecked(form.chkUseExistingFile, false);
    form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
}

int requests(const sim::Controller& controller, Request request) {
    int n = 0;
    for (const auto& e : controller.exchanges()) n += e.request == request;
    return n;
}

enum class Abort { None, DuringTheVerification, AfterTheVerification };

// The trace log's last end line: its state, result and phase texts, unquoted ("\\n" for a line break).
struct EndLine {
    std::string state;
    std::string result;
    std::string phase;
};

EndLine lastEndLine(const std::string& trace) {
    static const std::regex line(
        "End of operation [A-Za-z ]+: ([A-Za-z]+); result: \"([^\"]*)\"; phase: \"([^\"]*)\"");
    EndLine last;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), line); it != std::sregex_iterator(); ++it)
        last = {(*it)[1].str(), (*it)[2].str(), (*it)[3].str()};
    return last;
}

// Moves a worker parked by the clock on once the engine has been asked to stop;
// ends with the engine, or after a minute.
void goOnAtTheRequest(ParkingClock& clock) {
    for (int i = 0; i < 60000; ++i) {
        {
            std::lock_guard guard(dwlRegistrationLock());
            if (!dwlInstance || dwlInstance->Terminated()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    clock.goOn();
}

// The station and the controller of a mode 0 download; the application image.
std::string writeMode0Station(const AppTree& tree) {
    tree.catalogue(product("TK-100", 0, "<HW_FAMILY>TK1</HW_FAMILY>", processor));
    tree.write("Kernel/k0.bin", pattern(2048));
    const std::string image = pattern(0x1000 + 0x800 + 0x100);
    tree.write("Products/app.pxdb", image);
    return image;
}

sim::Mode0Setup mode0Controller(sim::Controller& controller) {
    sim::Mode0Setup setup;
    setup.flashBase = 0x080000;
    setup.blocks = {{0, 0x1000}, {0x4000, 0x800}, {0x8000, 0x2000}};
    controller.setMode0(setup);
    controller.setIdentity({"TK-100", "TK1", 1});
    return setup;
}

// A press and release of Return as the window system delivers them to the window
// that has the focus; held: the repeats of a key held down since before.
void pressReturn(bool held = false) {
    QWindow* window = QGuiApplication::focusWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) window = modal->windowHandle();
    QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), held);
    QTest::simulateEvent(window, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), held);
}

} // namespace

class RealRun : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{{"/dev/ttyS4", "COM5"}}};

private slots:
    // Window, engine and controller together, the engine on virtual time.
    void downloadIntoTheSimulatedController() {
        AppTree tree;
        const std::string image = writeMode0Station(tree);

        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        const sim::Mode0Setup setup = mode0Controller(controller);

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.setChecked(form.chkUseExistingFile, false);
        form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM5"));
        form.show();
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);

        QVERIFY(waitInLoop([&] { return !texts(boxes, MessageKind::InfoBox).empty(); }));
        // The first operation on the port pulsed it.
        QCOMPARE(texts(boxes, MessageKind::Warning).size(), size_t{1});
        QCOMPARE(texts(boxes, MessageKind::Information),
                 std::vector<QString>{q(KELMO::STR_MSG_RECONNECT_THE_CONTROLLER_NOW)});
        const std::vector<QString> end = texts(boxes, MessageKind::InfoBox);
        QCOMPARE(end.size(), size_t{1});
        QVERIFY2(std::regex_match(end[0].toStdString(),
                                  std::regex("STR_MSG_DOWNLOAD_OK \nElapsed Time: [0-9]+ min and "
                                             "[0-9]+ sec!")),
                 qPrintable(end[0]));

        // The flash holds the image block after block, the rest erased.
        const sim::Flash flash = controller.flash();
        std::size_t at = 0;
        for (std::size_t b = 0; b < setup.blocks.size(); ++b) {
            bVect expected(setup.blocks[b].length, 0xFF);
            for (std::size_t i = 0; i < expected.size() && at < image.size(); ++i)
                expected[i] = static_cast<unsigned char>(image[at++]);
            QVERIFY2(flash.block(b) == expected, qPrintable(QString("block %1").arg(b)));
        }

        QCOMPARE(form.lblConnectedController->text(), QStringLiteral("TK-100 (HwF: TK1)"));
        QCOMPARE(form.progressBar->value(), 1000);
        QCOMPARE(form.lblPhaseMessage->text(), q(KELMO::STR_MSG_FINISHED + ": STR_MSG_DOWNLOAD_OK"));
        QVERIFY(!form.timer->isActive());
        QVERIFY(form.bitBtnDownload->isEnabled());
        QCOMPARE(form.lastComPortNumber, 5);
    }

    // An operation the product's download mode lacks, as a technician starts it on
    // a newly chosen port: no warning to disconnect, no pulse, no identity read, no
    // port opened by the engine; the end box says why and the port is still one to pulse.
    void anOperationTheModeLacksTouchesNoLine_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        QTest::newRow("upload, mode 0")
            << 0 << "upload" << "STR_MSG_UPLOADING_ERROR\nThe product's download mode 0 has no upload";
        QTest::newRow("web site, mode 0")
            << 0 << "web" << "STR_MSG_FILE_TRANSFER_ERROR\nThe product's download mode 0 has no web site";
        QTest::newRow("web site erase, mode 1")
            << 1 << "erase" << "STR_MSG_ERASE_ERROR\nThe product's download mode 1 has no web site";
    }

    void anOperationTheModeLacksTouchesNoLine() {
        QFETCH(int, mode);
        QFETCH(QString, action);
        QFETCH(QString, told);
        AppTree tree;
        if (mode == 0) writeMode0Station(tree);
        else writeMode1Product(tree, mode1Processor);
        tree.write("site/index.htm", "<html/>");
        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        if (mode == 0) mode0Controller(controller);
        else playMode1(controller);

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.lastComPortNumber, 0); // the first operation on COM5 would pulse it
        form.show();
        if (action == "upload") {
            form.setChecked(form.optActionUpload, true);
            form.edtBinaryFile->setText(q(tree.at("Products/copy.pxdb")));
            QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);
        } else if (action == "web") {
            form.setChecked(form.optActionDownload_WEB, true);
            form.setChecked(form.rbDownloadAll_WEB, true);
            form.edtWebSiteDir->setText(q(tree.at("site")));
            QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);
        } else {
            form.bitBtnFormat_WEBClick(form.bitBtnFormat_WEB);
        }
        QVERIFY(waitInLoop([&] {
            return !texts(boxes, MessageKind::InfoBox).empty() && !form.timer->isActive();
        }));

        QCOMPARE(texts(boxes, MessageKind::InfoBox), std::vector<QString>{told});
        QVERIFY(texts(boxes, MessageKind::Warning).empty());
        QVERIFY(texts(boxes, MessageKind::Information).empty());
        QVERIFY(controller.events().empty());
        QVERIFY(!fs::exists(tree.path("Products/copy.pxdb")));
        QCOMPARE(form.lastComPortNumber, 0);
        QCOMPARE(lastEndLine(log.text()).state, std::string("Failed"));
        QVERIFY(shutdownDwlEngine(60000));
    }

    // A port that cannot be opened: the end box shows the engine's text and, on
    // the line after it, the cause the system gave; the status line says the same.
    void aPortThatCannotOpenIsToldWithItsCause_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("cause"); // "@" stands for the port's link
        QTest::newRow("a folder") << "folder"
                                  << "COM5: @ is a folder, not a serial device";
        QTest::newRow("a file") << "file"
                                << "COM5: @ is not a serial device";
        QTest::newRow("held by another program") << "held"
                                                 << "COM5 is in use by another program";
    }

    void aPortThatCannotOpenIsToldWithItsCause() {
        QFETCH(QString, port);
        QFETCH(QString, cause);
        AppTree tree;
        tree.catalogue(product("TK-100", 0, "<HW_FAMILY>TK1</HW_FAMILY>", processor));
        tree.write("Kernel/k0.bin", pattern(2048));
        tree.write("Products/app.pxdb", pattern(0x100));
        // The operating system's own port: a line whose link may lead elsewhere.
        testing_support::PseudoTerminal line(5);
        const fs::path link = line.linkFolder().path() / "COM5";
        cause.replace("@", QString::fromStdString(link.string()));
        if (port != "held") {
            const fs::path target = line.linkFolder().path() / "target";
            if (port == "folder")
                fs::create_directory(target);
            else
                std::ofstream(target) << "x";
            fs::remove(link);
            fs::create_symlink(target, link);
        }
        const int holder =
            ::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        chooseTheApplication(form, tree);
        form.show();
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);
        QVERIFY(waitInLoop([&] {
            return !texts(boxes, MessageKind::InfoBox).empty() && !form.timer->isActive();
        }));
        ::close(holder);

        const QString told = q(KELMO::STR_MSG_CANNOT_OPEN_COM_PORT) + " 5\n" + cause;
        QCOMPARE(texts(boxes, MessageKind::InfoBox), std::vector<QString>{told});
        QCOMPARE(form.lblPhaseMessage->text(), q(KELMO::STR_MSG_FINISHED) + ": " + told);
        QCOMPARE(form.lblConnectedController->text(), q(KELMO::STR_MSG_UNKNOWN_CONTROLLER));
        QVERIFY(shutdownDwlEngine(60000));
    }

    // One outcome, told alike by the end box and the status line: a download with
    // its verification on a mode 1 controller, the Abort button clicked at chosen
    // points, and the abort's warning closed before or after the end box.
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
        writeMode1Product(tree, mode1Processor);

        ParkingClock clock;
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        playMode1(controller);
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
        chooseTheApplication(form, tree);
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

    // A mode 1 controller falls silent in the middle of the application: every try
    // of the block waits out the write command's time-out. The window closed in
    // that wait goes at once; its box comes once the engine has stopped and says
    // what the trace log's end line says, and the port is free again by then.
    void closingWhileTheControllerIsSilent_data() {
        QTest::addColumn<int>("triesBeforeTheClose");
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<QString>("endState");
        // The request is seen before the next try: the run ends aborted within the try in flight.
        QTest::newRow("third try, window closed") << 3 << false << "Aborted";
        QTest::newRow("third try, Close button") << 3 << true << "Aborted";
        // No try is left after the eleventh: the run fails before it sees the request.
        QTest::newRow("last try, window closed") << 11 << false << "Failed";
    }

    void closingWhileTheControllerIsSilent() {
        QFETCH(int, triesBeforeTheClose);
        QFETCH(bool, closeButton);
        QFETCH(QString, endState);
        constexpr int writeCommandTimeoutMs = 1500;

        AppTree tree;
        // Lines of type 0: the release into run mode takes no time of its own.
        std::string processor = mode1Processor;
        processor.replace(processor.find("<PrgModeNumLine>1<"), 18, "<PrgModeNumLine>0<");
        writeMode1Product(tree, processor);

        ParkingClock clock;
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        playMode1(controller);
        // From the second block on the kernel answers no write command.
        controller.addFault({.on = Request::Kernel1WriteCmd, .kind = sim::FaultKind::Drop, .nth = 2});
        clock.parkWhen = [&] { return requests(controller, Request::Kernel1WriteCmd) >= 1 + triesBeforeTheClose; };

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        chooseTheApplication(form, tree);
        form.show();
        bool hiddenAtTheBox = false;
        boxes.whileOpen = [&](const RecordedBoxes::Box&) { hiddenAtTheBox = form.isHidden(); };
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);
        QVERIFY(waitInLoop([&] { return clock.isParked(); }));

        const std::int64_t requestedAtMs = clock.nowMs(); // time stands while the worker is parked
        std::thread mover(goOnAtTheRequest, std::ref(clock));
        if (closeButton)
            QTest::mouseClick(form.bitBtnClose, Qt::LeftButton);
        else
            form.close();
        mover.join();
        const std::int64_t endedAtMs = clock.nowMs(); // and once the engine has ended

        // The engine stopped while the close waited: no worker left, the port free again.
        QVERIFY(waitForDwlEngine(0));
        auto port = platform::makeSerialPort();
        port->setComNumber(5);
        port->open();
        QVERIFY(port->isOpen());
        port->close();
        QVERIFY(form.isHidden());
        QVERIFY(hiddenAtTheBox);

        const EndLine end = lastEndLine(log.text());
        QCOMPARE(QString::fromStdString(end.state), endState);
        QCOMPARE(boxes.boxes.size(), size_t{1});
        if (endState == "Aborted") {
            QCOMPARE(boxes.boxes[0].kind, MessageKind::Warning);
            QCOMPARE(boxes.boxes[0].text, q(KELMO::STR_MSG_DOWNLOAD_ABORTED + "!"));
            QCOMPARE(QString::fromStdString(end.phase), q(KELMO::STR_MSG_FINISHED) + ": " + boxes.boxes[0].text);
            QVERIFY2(endedAtMs - requestedAtMs <= writeCommandTimeoutMs,
                     qPrintable(QString::number(endedAtMs - requestedAtMs)));
            QCOMPARE(requests(controller, Request::Kernel1WriteCmd), 1 + triesBeforeTheClose);
        } else {
            QCOMPARE(boxes.boxes[0].kind, MessageKind::InfoBox);
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("STR_MSG_WRITE_CMD_ERROR"));
            QCOMPARE(boxes.boxes[0].text, QString::fromStdString(end.result));
            QCOMPARE(requests(controller, Request::Kernel1WriteCmd), 1 + 11);
        }
        QVERIFY(controller.mode() == sim::Mode::Run);
    }

    // A hurried technician presses Return on Download twice, and a third time: one
    // run starts and finishes. The run takes the focus to the gauge, where Return
    // and Space do nothing; Abort is the next Tab stop.
    void hurriedReturnsStartOneRunThatFinishes() {
        AppTree tree;
        writeMode0Station(tree);
        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        mode0Controller(controller);

        EngineStatus status;
        RecordedBoxes boxes;
        const std::size_t logged = log.text().size(); // by the tests before
        TfrmFendra form(tree.appDir());
        form.setChecked(form.chkUseExistingFile, false);
        form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
        activate(form);
        form.bitBtnDownload->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 3; ++press)
            pressReturn();
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.progressBar));
        QTest::keyClick(form.progressBar, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.progressBar));
        QTest::keyClick(form.progressBar, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.bitBtnAbort));

        QVERIFY(waitInLoop([&] {
            return !texts(boxes, MessageKind::InfoBox).empty() && !form.timer->isActive();
        }));
        const std::vector<QString> end = texts(boxes, MessageKind::InfoBox);
        QCOMPARE(end.size(), size_t{1});
        QVERIFY2(end[0].startsWith("STR_MSG_DOWNLOAD_OK"), qPrintable(end[0]));
        QCOMPARE(form.lblPhaseMessage->text(),
                 q(KELMO::STR_MSG_FINISHED + ": STR_MSG_DOWNLOAD_OK"));
        // No abort, no second attempt: only the port's pulse warned.
        QCOMPARE(texts(boxes, MessageKind::Warning).size(), size_t{1});
        QVERIFY(form.isVisible());
        QCOMPARE(requests(controller, Request::BootStart), 1);
        const std::string trace = log.text().substr(logged);
        QVERIFY2(trace.find("Abort requested") == std::string::npos, trace.c_str());
        const auto ends = trace.find("End of operation");
        QVERIFY(ends != std::string::npos &&
                trace.find("End of operation", ends + 1) == std::string::npos);
    }

    // A box does not take a key meant for what was there before it: neither the
    // repeats of a Return held down since before it opened, nor a press in the
    // moment it opens. An abort's warning is open when the run's end box comes up
    // over it (the Return meant for the warning must not dismiss the outcome
    // unread); each box takes a Return once it has been shown a while.
    void aBoxTakesNoKeyFromBeforeItOpened() {
        AppTree tree;
        writeMode1Product(tree, mode1Processor);
        ParkingClock clock;
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        playMode1(controller);
        clock.parkWhen = [&controller] { return requests(controller, Request::Kernel1Read) >= 2; };

        EngineStatus status;
        installQtMessagePresenter();
        TfrmFendra form(tree.appDir());
        form.lastComPortNumber = 5; // no pulse
        form.setChecked(form.chkUseExistingFile, false);
        form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
        form.setChecked(form.chkCheckFlashAfterDownload, true);
        activate(form);
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);
        QVERIFY(waitInLoop([&] { return clock.isParked(); }));

        // What the user does while the boxes are open, step by step.
        QWidget* warning = nullptr;
        QString endText;
        int step = 0;
        bool busy = false;
        const auto stillOpen = [](QWidget* box) {
            return QApplication::activeModalWidget() == box && box->isVisible();
        };
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (busy || !box) return;
            busy = true;
            if (step == 0 && box->text() == q(MSG_WAITING_FOR_ABORT)) {
                warning = box;
                pressReturn(true); // held on from the Abort button
                pressReturn();     // in the moment the box opens
                QVERIFY(stillOpen(box));
                clock.goOn();
                step = 1;
            } else if (step == 1 && box != warning) {
                endText = box->text();
                pressReturn(); // meant for the warning, in the moment this box opens
                pressReturn(true);
                QVERIFY(stillOpen(box));
                clock.sleepMs(boxKeyDelayMs);
                step = 2;
                pressReturn(); // read, and answered
            } else if (step == 2 && box == warning) {
                clock.sleepMs(boxKeyDelayMs);
                step = 3;
                pressReturn();
            }
            busy = false;
        });
        user.start(10);
        QTest::mouseClick(form.bitBtnAbort, Qt::LeftButton);
        user.stop();
        removeQtMessagePresenter();

        QCOMPARE(step, 3);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(endText, q(dwlResultText.get()));
        QCOMPARE(endText, QStringLiteral("STR_MSG_ABORTED "));
        QVERIFY(!form.timer->isActive());
        // Abort, disabled by its click, passed the focus to the gauge, not to Close.
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.progressBar));
    }
};

QTEST_MAIN(RealRun)
#include "RealRunTest.moc"
