/*
 * Runs whole download engine jobs against a simulated serial port on virtual time and checks what
 * the window would see: state, result text, phase, progress and registration. A test starts an
 * engine with start, may hold its job at a StartGate to place an abort exactly, and takes the
 * outcome from waitForEnd. RecordingPeer notes the port events together with the engine's global
 * state at that moment. That state is shared by the engines of the process, so a run has to end
 * before the next one starts, except where a test wants the clash.
 */
#include "EngineRun.h"

#include "ctrlOrb/EngineTexts.h"
#include "foundation/tests/LogFixture.h"
#include "platform/PlatformError.h"
#include "platform/tests/TempDir.h"
#include "texts/Commonlangstr.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>
#include <system_error>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

// The tests use it with regex_match, which needs the whole text to fit: a result with anything
// before or after the elapsed time fails.
const std::regex elapsedLine("\nElapsed Time: [0-9]+ min and [0-9]+ sec!");

// Records, for every event on the engine's port (the one opened at 9600/no
// parity is not the Modbus master's), the state the window could see then.
struct RecordingPeer : WirePeer {
    struct Seen {
        PortEvent event;
        int state;
        bool registered;
        int comNumber;
    };
    // Guards seen and openedNumbers, which a job's thread fills while the test's thread may read
    // them.
    std::mutex lock;
    std::vector<Seen> seen;
    std::vector<int> openedNumbers; // every port opened, Modbus master's included
    bool engineOpenThrowsBare = false; // the engine's port raises an exception that carries nothing

    bool acceptOpen(InProcessPort& port) override {
        {
            std::lock_guard guard(lock);
            // Noted before the open can throw or be refused, so failed attempts count too.
            openedNumbers.push_back(port.comNumber());
        }
        // An int is no std::exception, so whoever catches it finds no message to show.
        if (engineOpenThrowsBare && port.parity() == platform::Parity::None) throw 42;
        return WirePeer::acceptOpen(port);
    }

    void onEvent(InProcessPort& port, const PortEvent& event) override {
        if (port.parity() == platform::Parity::None) {
            std::lock_guard guard(lock);
            // State and registration are sampled while the event happens; read after the run they
            // would only show how it ended.
            seen.push_back({event, dwlState.load(), isDwlEngineRegistered(), port.comNumber()});
        }
        WirePeer::onEvent(port, event);
    }
    void clear() {
        std::lock_guard guard(lock);
        seen.clear();
    }
    // Returns a copy, so that a test can walk through the events without holding the lock.
    std::vector<Seen> events() {
        std::lock_guard guard(lock);
        return seen;
    }
    // Turns the recorded events into texts such as "0:Open" or "2000:Dtr=0", with the milliseconds
    // counted from the latest Open. Only opens, closes and changes of the two lines appear; writes
    // and other events are left out.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::int64_t start = -1;
        for (const auto& s : events()) {
            const auto k = s.event.kind;
            if (k == PortEvent::Kind::Open) start = s.event.timeMs;
            const bool line = k == PortEvent::Kind::Dtr || k == PortEvent::Kind::Rts;
            if (!line && k != PortEvent::Kind::Open && k != PortEvent::Kind::Close) continue;
            std::string text = std::to_string(s.event.timeMs - start);
            text += ':';
            text += platform::toString(k);
            if (line) {
                text += '=';
                text += std::to_string(s.event.value);
            }
            out.push_back(std::move(text));
        }
        return out;
    }
};

class DwlJobTest : public LogFixture {
protected:
    void start(const KELMO::Str& port, DwlParams params, int op, const bVect& kernel = {}, const bVect& program = {}) {
        // The pointer is dropped on purpose of the design under test: no test deletes an engine,
        // and its end is observed through waitForEnd.
        new DwlOrb(port, kernel, program, params, op, false);
    }

    RecordingPeer peer;
    // Takes peer by reference, so peer has to be declared before it and thus outlive it. The guard
    // comes last and is destroyed first, while port and peer still exist.
    WireFixture fixture{peer};
    EngineRunGuard guard;
};

// Holds the first job at its start until released. The hook shares its state,
// so a worker that calls it after the gate has gone finds it still there.
class StartGate {
public:
    StartGate() {
        // The lambda copies the shared pointer instead of capturing this, which is what keeps
        // State alive for a late call.
        setDwlJobStartHook([state = state] {
            std::unique_lock l(state->lock);
            // Only the first call is held. A second job started while the gate is closed passes,
            // which the test with two engines relies on.
            if (state->calls++ > 0) return;
            state->entered = true;
            state->changed.notify_all();
            // The wait gives up the lock, so waitEntered and release can take it meanwhile. Both
            // sides share one condition variable, and each checks its own flag.
            state->changed.wait(l, [&] { return state->open; });
        });
    }
    ~StartGate() {
        // Releasing comes first: a job still held at the gate would otherwise wait forever once
        // nobody can open it.
        release();
        setDwlJobStartHook({});
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    void waitEntered() {
        std::unique_lock l(state->lock);
        state->changed.wait(l, [&] { return state->entered; });
    }
    void release() {
        std::lock_guard l(state->lock);
        // Never set back, so a gate serves for one hold, and releasing it twice does no harm.
        state->open = true;
        state->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int calls = 0;
        bool entered = false;
        bool open = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace

// An operation the product's download mode lacks is refused first: no port is
// opened, not even the identity read's, and no line moves (on a cable that would
// reset a running controller into programming mode). The user's file stays.
TEST_F(DwlJobTest, AnOperationTheModeLacksOpensNothingAndMovesNoLine) {
    testing_support::TempDir dir;
    const std::string path = dir.file("app.pxdb");
    ASSERT_TRUE(KELMO::Str("user's program").writeFile(path));
    struct Case {
        const char* name;
        const char* mode;
        int op;
        const char* erase;
        const char* result;
        const char* operation;
    };
    const Case cases[] = {
        {"UploadInModeZero", "0", DwlOp::Upload, "0",
         "STR_MSG_UPLOADING_ERROR\nThe product's download mode 0 has no upload", "Upload"},
        {"WebSiteInModeZero", "0", DwlOp::DownloadWeb, "0",
         "STR_MSG_FILE_TRANSFER_ERROR\nThe product's download mode 0 has no web site", "Web site"},
        {"WebEraseInModeZero", "0", DwlOp::DownloadWeb, "1",
         "STR_MSG_ERASE_ERROR\nThe product's download mode 0 has no web site", "Web site"},
        {"WebSiteInModeOne", "1", DwlOp::DownloadWeb, "0",
         "STR_MSG_FILE_TRANSFER_ERROR\nThe product's download mode 1 has no web site", "Web site"},
        {"WebEraseInModeOne", "1", DwlOp::DownloadWeb, "1",
         "STR_MSG_ERASE_ERROR\nThe product's download mode 1 has no web site", "Web site"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t startMs = fixture.clock.nowMs();
        // Line type 2, the one with the most steps, and the identity read asked for.
        start("COM5",
              {{"DownloadMode", c.mode}, {"PrgModeNumLine", "2"}, {"CheckHwCompatibility", "1"},
               {"OnlyFormat_WEB", c.erase}, {"prgPath", path}},
              c.op);
        const EndSnapshot end = waitForEnd();
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_FALSE(end.registered);
        EXPECT_EQ(end.result, c.result);
        EXPECT_EQ(end.phase, "Finished: " + end.result);
        // This covers the engine's own port only; openedNumbers below also covers a port opened
        // for the identity read.
        EXPECT_TRUE(peer.events().empty());
        {
            std::lock_guard l(peer.lock);
            EXPECT_TRUE(peer.openedNumbers.empty());
        }
        // Virtual time: a reset held for its default of 2000 ms would already break this limit.
        EXPECT_LT(fixture.clock.nowMs() - startMs, 1000);
        EXPECT_NE(readLog().find(std::string("End of operation ") + c.operation + ": Failed"), std::string::npos)
            << readLog();
    }
    KELMO::Str content;
    ASSERT_TRUE(content.readFile(path));
    EXPECT_EQ(content, "user's program");
}

TEST_F(DwlJobTest, AFrameOnlyJobEndsFinishedWithTheElapsedTimeAlone) {
    start("COM5", {{"DownloadMode", frameOnlyMode}}, frameOnlyOp);
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, elapsedLine)) << end.result;
    EXPECT_EQ(end.phase, "COM5 STR_MSG_OPENED");
    EXPECT_FALSE(end.succeeded); // nothing was sent
    // No TimeActiveReset is given, so DTR stays at 1 for the default 2000 ms before it drops and
    // the port closes.
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"0:Open", "0:Rts=0", "0:Dtr=0", "0:Dtr=1",
                                                      "2000:Dtr=0", "2000:Close"}));
}

// Finished and succeeded are separate: the job runs to its end without an error, yet nothing was
// transferred. The check for writes covers the engine's own port.
TEST_F(DwlJobTest, DownloadInAModeWithoutAProtocolSendsNothingAndIsNoSuccess) {
    start("COM5", {{"DownloadMode", "5"}}, DwlOp::Download, {1, 2}, {3});
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_FALSE(end.succeeded);
    for (const auto& seen : peer.events()) {
        EXPECT_NE(seen.event.kind, PortEvent::Kind::Write);
    }
}

TEST_F(DwlJobTest, ElapsedLineCountsVirtualTime) {
    // An hour more than shown: whole hours are dropped. The silent identity read adds under a second.
    start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "3725000"}}, frameOnlyOp);
    const EndSnapshot end = waitForEnd();
    EXPECT_TRUE(std::regex_match(end.result, std::regex("\nElapsed Time: 2 min and [56] sec!"))) << end.result;
}

TEST_F(DwlJobTest, AbortBeforeStartOpensNothing) {
    StartGate gate;
    start("COM5", {{"DownloadMode", "0"}}, DwlOp::Download, {1, 2}, {3});
    // The job must stand at the gate before the abort is requested, so that the request arrives
    // before the job has done anything.
    gate.waitEntered();
    EXPECT_TRUE(requestDwlTermination());
    gate.release();
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_FALSE(end.registered);
    // The result text ends in a blank, while the phase has its own wording that names the
    // operation.
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    EXPECT_TRUE(peer.events().empty());
}

TEST_F(DwlJobTest, AbortedUploadNamesTheUpload) {
    StartGate gate;
    start("COM5", {{"DownloadMode", "2"}}, DwlOp::Upload);
    gate.waitEntered();
    requestDwlTermination();
    gate.release();
    EXPECT_EQ(waitForEnd().phase, "Finished: Upload aborted!");
}

TEST_F(DwlJobTest, SecondEngineWhileOneRunsChangesNothing) {
    StartGate gate;
    start("COM5", {{"DownloadMode", frameOnlyMode}}, frameOnlyOp);
    gate.waitEntered();
    // A marker: had the second engine written a phase of its own, this text would be gone.
    dwlPhaseText = KELMO::Str("first engine's phase");
    const std::size_t portsBefore = fixture.madePorts().size();
    start("COM6", {{"DownloadMode", frameOnlyMode}}, frameOnlyOp);
    // The second engine ends on its own; nothing it could touch has changed.
    EXPECT_TRUE(isDwlEngineRegistered());
    // Still Idle because the first job is held before it starts running.
    EXPECT_EQ(dwlState.load(), DwlState::Idle);
    EXPECT_EQ(dwlPhaseText.get(), "first engine's phase");
    EXPECT_EQ(fixture.madePorts().size(), portsBefore);
    gate.release();
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, elapsedLine)) << end.result;
    // Only once every worker has ended is it certain that the second job ran at all.
    EXPECT_TRUE(shutdownDwlEngine(60000));
    // The global state is Idle again although the snapshot says Finished; the two texts stay as
    // the first engine left them.
    EXPECT_EQ(dwlState.load(), DwlState::Idle);
    EXPECT_EQ(dwlResultText.get(), end.result);
    EXPECT_EQ(dwlPhaseText.get(), end.phase);
    for (const auto& seen : peer.events()) {
        EXPECT_EQ(seen.comNumber, 5);
    }
}

TEST_F(DwlJobTest, ShutdownGivesUpOnAWorkerThatDoesNotEndInTime) {
    StartGate gate;
    start("COM5", {{"DownloadMode", "0"}}, DwlOp::DownloadWeb);
    gate.waitEntered();
    // With a limit of 0 ms and the job held at the gate, the worker cannot have ended, so the
    // answer has to be false.
    EXPECT_FALSE(shutdownDwlEngine(0));
    // The termination request went out all the same: the job aborts as it starts.
    gate.release();
    const EndSnapshot end = waitForEnd();
    // Mode 0 has no web site and would end this job as Failed; Aborted shows that the termination
    // request is looked at before that refusal.
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_FALSE(end.registered);
    EXPECT_TRUE(peer.events().empty());
}

TEST_F(DwlJobTest, FailedRunKeepsTheProgressOfTheLastStepPerMilleOfBothImages) {
    // The boot ROM takes the kernel; the program step then fails, leaving the
    // kernel step's count divided by the engine's bytes-per-step divisor.
    peer.answer = [](InProcessPort& port, const Bytes& bytes, int, std::int64_t at) {
        if (bytes == Bytes{0x18}) port.deliver({0x11}, at + 1);
        else if (bytes.size() > 5 && bytes[0] == 0x00) port.deliver({0x01}, at + 1);
    };
    struct Case {
        std::size_t kernel;
        std::size_t program;
        int progress;
    };
    // 2500 kernel bytes over a divisor of 2 would be 1250: never more than the whole.
    for (const Case c : {Case{300, 1, 300}, Case{300, 1900, 150}, Case{2500, 1, 1000}}) {
        start("COM5", {{"DownloadMode", "0"}, {"BIROMRate", "9600"}, {"KernelRate", "115200"}, {"GeneralTimeOut", "50"}},
              DwlOp::Download, bVect(c.kernel, 0x5A), bVect(c.program, 0x5A));
        const EndSnapshot end = waitForEnd();
        EXPECT_EQ(end.state, DwlState::Failed) << c.kernel << "+" << c.program;
        EXPECT_EQ(end.progress, c.progress) << c.kernel << "+" << c.program << ": " << end.result;
    }
}

// The peer answers nothing, so the boot ROM step fails. The last two events must be DTR going to 0
// and the close, both while the engine is still Running and registered: whoever sees the end state
// can rely on the port being free.
TEST_F(DwlJobTest, FailedStepReleasesTheControllerBeforeTheEndState) {
    start("COM5", {{"DownloadMode", "0"}, {"BIROMRate", "9600"}}, DwlOp::Download, {1, 2, 3}, {4});
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_FALSE(end.registered);
    EXPECT_EQ(end.result, "STR_MSG_NO_BIROM_RESPONSE");
    EXPECT_EQ(end.phase, "Finished: STR_MSG_NO_BIROM_RESPONSE");
    const auto seen = peer.events();
    ASSERT_GE(seen.size(), 2u);
    const auto& release = seen[seen.size() - 2];
    const auto& close = seen.back();
    EXPECT_EQ(release.event.kind, PortEvent::Kind::Dtr);
    EXPECT_EQ(release.event.value, 0);
    EXPECT_EQ(close.event.kind, PortEvent::Kind::Close);
    for (const auto* s : {&release, &close}) {
        EXPECT_EQ(s->state, DwlState::Running);
        EXPECT_TRUE(s->registered);
    }
}

// What follows "COM" is converted to a number, and "x" is none. The result's first line becomes
// the phase without its full stop, and the second line becomes the detail.
TEST_F(DwlJobTest, PortTextThatIsNoNumberEndsInTheUnknownErrorClause) {
    start("COMx", {{"DownloadMode", "0"}}, DwlOp::Download, {1, 2}, {3});
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "Unknown error.\nSTR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN");
    EXPECT_EQ(end.phase, "Finished: Unknown error");
    EXPECT_EQ(end.detail, "STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN");
}

TEST_F(DwlJobTest, UnknownErrorLeavesWhatTheExceptionSaidInTheTraceLog) {
    struct Case {
        const char* name;
        const char* port;
        bool bare;
        const char* line;
    };
    const Case cases[] = {
        {"ConversionError", "COMx", false, "Unknown error: 'x' is not a valid integer value"},
        {"NoMessage", "COM5", true, "Unknown error: the exception gave no message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case: the first has to fail on the port text, the second only when the
        // engine's port opens.
        peer.engineOpenThrowsBare = c.bare;
        start(c.port, {{"DownloadMode", frameOnlyMode}}, frameOnlyOp);
        const EndSnapshot end = waitForEnd();
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.phase, "Finished: Unknown error");
        EXPECT_NE(readLog().find(c.line), std::string::npos) << readLog();
    }
}

TEST_F(DwlJobTest, PortTextWithoutComIsConvertedWhole) {
    // The identity read takes the bare number; the engine's own port needs "COM" and so gets port 0.
    start("5", {{"DownloadMode", frameOnlyMode}}, frameOnlyOp);
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "Cannot open COM port 0");
    std::lock_guard l(peer.lock);
    // Five attempts, all on port 5; the parentheses make this five elements of value 5. Port 0
    // does not appear, so the engine's own open fails before it reaches the peer.
    EXPECT_EQ(peer.openedNumbers, std::vector<int>(5, 5));
}

TEST_F(DwlJobTest, PortThatCannotOpenFails) {
    peer.refuseOpen = true;
    start("COM9", {{"DownloadMode", "0"}}, DwlOp::Download, {1, 2}, {3});
    const EndSnapshot end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Failed);
    // The second line carries the port's reason, which the failure on port 0 above does not have.
    EXPECT_EQ(end.result, "Cannot open COM port 9\nCOM9 cannot be opened");
}

TEST_F(DwlJobTest, EngineTextsBecomeTheirIdsWithoutADatabase) {
    // Stands for a text left over from an earlier language; the run has to replace it by its own
    // id.
    STR_MSG_DOWNLOAD_OK = "Download OK!";
    start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "10"}}, frameOnlyOp);
    waitForEnd();
    EXPECT_EQ(STR_MSG_DOWNLOAD_OK, "STR_MSG_DOWNLOAD_OK");
}

// Of each four runs, one is aborted at the gate, one gets an abort at an uncertain moment, and two
// are left alone. The uncertain one may end as Aborted or Finished, but each result text has to
// fit its state, and no run may fail or stay registered.
TEST_F(DwlJobTest, ManyRunsInARowEachEndStateIsFinal) {
    for (int run = 0; run < 40; ++run) {
        StartGate* gate = run % 4 == 1 ? new StartGate : nullptr;
        start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "10"}}, frameOnlyOp);
        if (gate) {
            gate->waitEntered();
            requestDwlTermination();
            gate->release();
        } else if (run % 4 == 3) {
            requestDwlTermination(); // may arrive before or after the job's start
        }
        const EndSnapshot end = waitForEnd();
        EXPECT_FALSE(end.registered) << run;
        if (end.state == DwlState::Aborted) {
            EXPECT_EQ(end.result, "STR_MSG_ABORTED ") << run;
        } else {
            EXPECT_EQ(end.state, DwlState::Finished) << run;
            EXPECT_TRUE(std::regex_match(end.result, elapsedLine)) << run << end.result;
        }
        if (gate) {
            EXPECT_EQ(end.state, DwlState::Aborted);
            // The hook is taken out and the worker joined before the gate is deleted, so that no
            // call is still inside it and the next run starts without a hook.
            setDwlJobStartHook({});
            // The engine has ended; its hook call is over once the worker is joined.
            EXPECT_TRUE(shutdownDwlEngine(60000));
            delete gate;
        }
    }
}

TEST_F(DwlJobTest, HoldTimeReadsHexadecimalAndDefaultsWhenZero) {
    struct Case {
        const char* value;
        const char* release;
    };
    // 0x7D0 is 2000, the same as the default that "0" selects. A negative value gives no hold at
    // all: DTR drops at 0 ms.
    for (const Case c : {Case{"0", "2000:Dtr=0"}, Case{"0x7D0", "2000:Dtr=0"}, Case{"300", "300:Dtr=0"},
                         Case{"-5", "0:Dtr=0"}}) {
        // Events add up over the runs of one test, so each case starts with an empty record.
        peer.clear();
        start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", c.value}}, frameOnlyOp);
        EXPECT_EQ(waitForEnd().state, DwlState::Finished);
        const auto lines = peer.lines();
        ASSERT_GE(lines.size(), 2u);
        // The last line is the close, the one before it the end of the hold.
        EXPECT_EQ(lines[lines.size() - 2], c.release) << c.value;
    }
}

TEST_F(DwlJobTest, AnEngineWhoseWorkerCannotStartLeavesNothingBehind) {
    failNextDwlWorkerStart();
    try {
        start("COM5", {{"DownloadMode", "0"}}, DwlOp::DownloadWeb);
        ADD_FAILURE() << "the engine started";
    } catch (const std::system_error& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot start the download engine: Resource temporarily unavailable");
    }
    // When a constructor throws, its object's destructor does not run, so the registration has to
    // be undone on the way out of the constructor.
    EXPECT_FALSE(isDwlEngineRegistered());
    EXPECT_FALSE(requestDwlTermination());
    EXPECT_TRUE(shutdownDwlEngine(0)) << "no worker left to wait for";
    // The next engine runs as usual.
    start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "10"}}, frameOnlyOp);
    EXPECT_EQ(waitForEnd().state, DwlState::Finished);
}

// Uses no fixture, because the test needs its own port factory, one that throws. The factory is
// taken out again before the checks.
TEST(DwlEngineConstruction, AnEngineWhosePortCannotBeMadeIsNotLeftRegistered) {
    EngineRunGuard guard;
    platform::setSerialPortFactory([]() -> std::unique_ptr<platform::SerialPort> {
        throw platform::PlatformError("no serial port here");
    });
    EXPECT_THROW(new DwlOrb("COM5", {}, {}, DwlParams{{"DownloadMode", "0"}}, DwlOp::DownloadWeb, false),
                 platform::PlatformError);
    platform::setSerialPortFactory({});
    EXPECT_FALSE(isDwlEngineRegistered());
    EXPECT_TRUE(shutdownDwlEngine(0));
}

TEST_F(DwlJobTest, AProgramThatRanOneJobAndReturnsExitsCleanly) {
    // The child runs one job to its end and leaves without shutting the engine down,
    // as a program returning from main does; its static objects are then destroyed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start("COM5", {{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "10"}},
                  frameOnlyOp);
            std::exit(waitForEnd().state == DwlState::Finished ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
