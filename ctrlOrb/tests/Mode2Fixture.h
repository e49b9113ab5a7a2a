#pragma once

#include "Mode0Fixture.h"

#include "ctrlOrb/DwlStatus.h"

#include <exception>
#include <functional>

namespace ctrlorb_testing {

// A mode 2 controller on COM5, found by the recovery, and the parameters the
// window would pass for it. The clock is watched so that a test can act at an
// exact point and see every gauge value the worker publishes.
class Mode2Fixture : public LogFixture {
protected:
    Mode2Fixture() {
        params = {{"DownloadMode", "2"}, {"TimeActiveReset", "100"}};
        clock.onSleep = [this] {
            highestProgress = std::max(highestProgress.load(), KELMO::CTRLORB::dwlProgress.load());
            if (onSleep) onSleep();
        };
    }

    EndSnapshot download(const bVect& pages, const bVect& program, int op = KELMO::CTRLORB::DwlOp::Download) {
        controller.setMode2(setup);
        // The user's port: the recovery replaces it by the controller's.
        new KELMO::CTRLORB::DwlOrb("COM1", pages, program, params, op, false);
        return waitForEnd();
    }

    // Runs body on a fresh engine's worker thread with its port open, in place
    // of its job; the engine then ends as aborted. Status values must be read
    // inside body.
    void onEngine(const bVect& pages, const bVect& program, const std::function<void(KELMO::CTRLORB::DwlOrb&)>& body) {
        using namespace KELMO::CTRLORB;
        controller.setMode2(setup);
        std::exception_ptr failure;
        setDwlJobStartHook([&] {
            DwlOrb* engine = nullptr;
            {
                std::lock_guard guard(dwlRegistrationLock());
                engine = dwlInstance;
            }
            if (!engine) return;
            try {
                engine->open("COM5");
                body(*engine);
            } catch (...) {
                failure = std::current_exception();
            }
            engine->Terminate();
        });
        new DwlOrb("COM5", pages, program, params, DwlOp::Download, false);
        waitForEnd();
        setDwlJobStartHook({});
        if (failure) std::rethrow_exception(failure);
    }

    // The clock time of the latest write that begins with text, or -1.
    std::int64_t writeTime(const std::string& text) const {
        std::int64_t at = -1;
        for (const auto& e : controller.events())
            if (e.event.kind == platform::PortEvent::Kind::Write &&
                std::string(e.event.bytes.begin(), e.event.bytes.end()).rfind(text, 0) == 0)
                at = e.event.timeMs;
        return at;
    }

    // The window's abort, once, at the first sleep of the worker that shows this phase.
    void abortAtPhase(const std::string& phase) {
        onSleep = [phase, fired = false]() mutable {
            if (!fired && KELMO::CTRLORB::dwlPhaseText.get() == phase) fired = KELMO::CTRLORB::requestDwlTermination();
        };
    }

    bool commandSeen(const std::string& command) const {
        const auto commands = controller.shellRecord().commands;
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    WatchingClock clock{1000};
    platform::ScopedClock installed{clock};
    sim::Controller controller{5};
    EngineRunGuard guard;
    sim::Mode2Setup setup;
    KELMO::CTRLORB::DwlParams params;
    std::function<void()> onSleep;
    std::atomic<int> highestProgress{0};
};

} // namespace ctrlorb_testing
