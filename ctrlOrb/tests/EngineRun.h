#pragma once

#include "WirePeer.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ctrlorb_testing {

// What the window sees once a run has ended.
struct EndSnapshot {
    int state = 0;
    bool registered = true;
    KELMO::Str phase;
    KELMO::Str result;
    KELMO::Str detail;
    int progress = 0;
    bool succeeded = false;
};

// Waits like the window's timer (real time, generous bound) for an end state,
// reads the texts after it, and hands the state back to Idle.
inline EndSnapshot waitForEnd(int boundMs = 60000) {
    using namespace KELMO::CTRLORB;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    EndSnapshot s;
    for (;;) {
        s.state = dwlState.load(std::memory_order_acquire);
        if (s.state >= DwlState::Finished) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no end state";
            return s;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    s.registered = isDwlEngineRegistered();
    s.phase = dwlPhaseText.get();
    s.result = dwlResultText.get();
    s.detail = dwlDetailText.get();
    s.progress = dwlProgress.load();
    s.succeeded = dwlSucceeded.load();
    // Whatever else a test looks at: only a Finished run can have done what was asked.
    if (s.state != DwlState::Finished) {
        EXPECT_FALSE(s.succeeded) << "end state " << s.state;
    }
    dwlState.store(DwlState::Idle);
    return s;
}

// A job that sends nothing: an operation in a download mode that has no
// protocol for it. The engine reads the identity, opens the port, runs both
// line sequences of type 0 and ends Finished, its result only the elapsed-time
// line, without success.
inline constexpr int frameOnlyOp = KELMO::CTRLORB::DwlOp::DownloadZavi;
inline const char* const frameOnlyMode = "5";

// Every test leaves no worker behind and the status as a fresh program has it.
class EngineRunGuard {
public:
    EngineRunGuard() { reset(); }
    ~EngineRunGuard() {
        EXPECT_TRUE(KELMO::CTRLORB::shutdownDwlEngine(60000));
        KELMO::CTRLORB::setDwlJobStartHook({});
        reset();
    }

private:
    static void reset() {
        using namespace KELMO::CTRLORB;
        dwlState.store(DwlState::Idle);
        dwlPhaseText.clear();
        dwlResultText.clear();
        dwlDetailText.clear();
        dwlSucceeded.store(false);
    }
};

} // namespace ctrlorb_testing
