#pragma once

#include "WindowFixture.h"

#include "app/window/DwlEngineFactory.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace window_testing {

// The status variables as a fresh program has them, before and after a test;
// no engine is left behind.
class EngineStatus {
public:
    EngineStatus() { reset(); }
    ~EngineStatus() {
        KELMO::CTRLORB::shutdownDwlEngine(60000);
        KELMO::CTRLORB::setDwlJobStartHook({});
        setDwlEngineFactory({});
        reset();
    }
    EngineStatus(const EngineStatus&) = delete;
    EngineStatus& operator=(const EngineStatus&) = delete;

    static void reset() {
        using namespace KELMO::CTRLORB;
        dwlState.store(DwlState::Idle);
        dwlProgress.store(0);
        dwlPhaseText.clear();
        dwlResultText.clear();
        dwlDetailText.clear();
        dwlControllerName.clear();
        dwlHwFamily.clear();
        dwlIdentityChecked.store(false);
        dwlRetryCount.store(1);
        dwlSucceeded.store(false);
    }
};

// An engine that only records what it was given; the test writes the status
// variables in its place.
class FakeEngine {
public:
    struct Started {
        KELMO::Str port;
        bVect kernelImage;
        bVect programImage;
        KELMO::CTRLORB::DwlParams params;
        int op;
    };

    FakeEngine() {
        setDwlEngineFactory([this](const KELMO::Str& port, const bVect& kernel, const bVect& program,
                                   const KELMO::CTRLORB::DwlParams& params, int op) {
            started.push_back({port, kernel, program, params, op});
            EngineStatus::reset(); // as the engine's constructor does
            KELMO::CTRLORB::dwlState.store(KELMO::CTRLORB::DwlState::Running);
        });
    }
    ~FakeEngine() { setDwlEngineFactory({}); }
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // Ends the run as the engine does: texts and flag first, then the state.
    static void end(int state, const KELMO::Str& result, int progress, bool succeeded = false) {
        KELMO::CTRLORB::dwlProgress.store(progress);
        KELMO::CTRLORB::dwlResultText = result;
        KELMO::CTRLORB::dwlSucceeded.store(succeeded);
        KELMO::CTRLORB::dwlState.store(state, std::memory_order_release);
    }

    std::vector<Started> started;
};

// Real engines whose job waits before it starts until the test releases it;
// a released engine finds the termination request set and ends aborted, so it
// never touches a port.
class HeldEngines {
public:
    HeldEngines() {
        KELMO::CTRLORB::setDwlJobStartHook([this] {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(60), [this] { return free; });
            lock.unlock();
            KELMO::CTRLORB::requestDwlTermination();
        });
    }
    ~HeldEngines() { release(); }
    HeldEngines(const HeldEngines&) = delete;
    HeldEngines& operator=(const HeldEngines&) = delete;

    void release() {
        {
            std::lock_guard lock(mutex);
            free = true;
        }
        released.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool free = false;
};

// Real engines whose job, before it starts, waits for the termination request
// (a minute at most); the request makes it end aborted without touching a port.
class EnginesAwaitingTheRequest {
public:
    EnginesAwaitingTheRequest() {
        KELMO::CTRLORB::setDwlJobStartHook([] {
            using namespace KELMO::CTRLORB;
            for (int i = 0; i < 60000 && isDwlEngineRegistered(); ++i) {
                {
                    std::lock_guard guard(dwlRegistrationLock());
                    if (dwlInstance && dwlInstance->Terminated()) return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~EnginesAwaitingTheRequest() { KELMO::CTRLORB::setDwlJobStartHook({}); }
    EnginesAwaitingTheRequest(const EnginesAwaitingTheRequest&) = delete;
    EnginesAwaitingTheRequest& operator=(const EnginesAwaitingTheRequest&) = delete;
};

// A window on a program tree that fill writes, with the engine's status reset
// around it and its boxes recorded. Tests name its parts:
//     auto& [tree, status, boxes, form] = window;
template <void (*fill)(const AppTree&)> struct WindowOn {
    struct Tree : AppTree {
        Tree() { fill(*this); }
    };
    Tree tree;
    EngineStatus status;
    RecordedBoxes boxes;
    TfrmFendra form{tree.appDir()};
};

// The boxes of one kind, in order.
inline std::vector<QString> texts(const RecordedBoxes& boxes, platform::MessageKind kind) {
    std::vector<QString> all;
    for (const RecordedBoxes::Box& box : boxes.boxes)
        if (box.kind == kind) all.push_back(box.text);
    return all;
}

// The window on the screen with the keyboard's focus in it.
inline void activate(TfrmFendra& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Waits in the event loop, timer ticks included, until the condition holds.
template <typename Condition> bool waitInLoop(Condition condition) {
    return QTest::qWaitFor(condition, 120000);
}

} // namespace window_testing
