#include "app/window/tests/OperationFixture.h"

#include "app/ProgramExit.h"

#include <QTest>

#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace window_testing;

namespace {

// Writes its file when static objects are destroyed.
struct DestructionMark {
    explicit DestructionMark(std::string path) : path(std::move(path)) {}
    ~DestructionMark() { std::ofstream(path) << "destroyed"; }
    std::string path;
};

// The child's exit status, or -1 when it did not end in time (it is then killed).
int waitForChild(pid_t child) {
    for (int i = 0; i < 60000; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

} // namespace

class ProgramExit : public QObject {
    Q_OBJECT

private slots:
    void anEngineThatEndsInTimeIsWaitedFor() {
        EngineStatus status;
        HeldEngines held;
        new KELMO::CTRLORB::DwlOrb("COM1", {}, {}, {}, 0, false);
        held.release();
        stopDwlEngineBeforeExit(60000); // returns: the engine ended
        QVERIFY(!KELMO::CTRLORB::isDwlEngineRegistered());
        QCOMPARE(KELMO::CTRLORB::dwlState.load(), int{KELMO::CTRLORB::DwlState::Aborted});
    }

    // An engine that does not stop: the process ends without its static objects.
    void anEngineThatHangsEndsTheProcessAtOnce() {
        testing_support::TempDir dir;
        const std::string logFile = dir.file("trace.log");
        const std::string mark = dir.file("destroyed");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            KELMO::setLogFile(logFile);
            static DestructionMark destroyed(mark);
            KELMO::CTRLORB::setDwlJobStartHook([] {
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
            });
            new KELMO::CTRLORB::DwlOrb("COM1", {}, {}, {}, 0, false);
            stopDwlEngineBeforeExit(100);
            std::exit(99); // not reached when the program ends there
        }
        QCOMPARE(waitForChild(child), 0);
        QVERIFY(fileText(logFile).find("The download engine did not stop") != std::string::npos);
        QVERIFY(!fs::exists(mark));
    }
};

QTEST_GUILESS_MAIN(ProgramExit)
#include "ProgramExitTest.moc"
