#pragma once

#include "CpuTime.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"

#include <chrono>
#include <thread>

namespace bench {

struct RunFigures {
    int state = 0;
    double wallSeconds = 0;
    double workerCpuSeconds = 0;
};

// Runs one engine job to its end state on the real clock. The calling thread
// only waits, so the rest of the process's CPU time is the worker's.
inline RunFigures runJob(const KELMO::Str& port, const bVect& kernel, const bVect& program,
                         const KELMO::CTRLORB::DwlParams& params, int op) {
    using namespace KELMO::CTRLORB;
    const double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto wall0 = std::chrono::steady_clock::now();
    new DwlOrb(port, kernel, program, params, op, false);
    RunFigures figures;
    while ((figures.state = dwlState.load(std::memory_order_acquire)) < DwlState::Finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    shutdownDwlEngine(10000);
    figures.workerCpuSeconds =
        (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu0);
    return figures;
}

} // namespace bench
