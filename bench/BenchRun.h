#pragma once

#include "CpuTime.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"

#include <chrono>
#include <thread>
#include <vector>

namespace bench {

struct RunFigures {
    int state = 0;
    double wallSeconds = 0;
    double workerCpuSeconds = 0;
    // The worker's CPU time when the phase text first began with each of the
    // texts asked for (-1: never).
    std::vector<double> cpuAtPhase;
};

// Runs one engine job to its end state on the real clock. The calling thread
// only watches, so the rest of the process's CPU time is the worker's. The phase
// texts are read as they stand while the job runs: the engine translates them.
inline RunFigures runJob(const KELMO::Str& port, const bVect& kernel, const bVect& program,
                         const KELMO::CTRLORB::DwlParams& params, int op,
                         const std::vector<const KELMO::Str*>& phasePrefixes = {}) {
    using namespace KELMO::CTRLORB;
    const double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto workerCpu = [&] {
        return (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu0);
    };
    const auto wall0 = std::chrono::steady_clock::now();
    RunFigures figures;
    figures.cpuAtPhase.assign(phasePrefixes.size(), -1);
    new DwlOrb(port, kernel, program, params, op, false);
    while ((figures.state = dwlState.load(std::memory_order_acquire)) < DwlState::Finished) {
        if (!phasePrefixes.empty()) {
            const KELMO::Str phase = dwlPhaseText.get();
            for (std::size_t i = 0; i < phasePrefixes.size(); ++i)
                if (figures.cpuAtPhase[i] < 0 && phase.rfind(*phasePrefixes[i], 0) == 0)
                    figures.cpuAtPhase[i] = workerCpu();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(phasePrefixes.empty() ? 5 : 1));
    }
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    shutdownDwlEngine(10000);
    figures.workerCpuSeconds = workerCpu();
    return figures;
}

// The worker's CPU time from the phase with the index to the next phase seen, or to the end.
inline double phaseCpu(const RunFigures& run, std::size_t index) {
    if (index >= run.cpuAtPhase.size() || run.cpuAtPhase[index] < 0) return 0;
    for (std::size_t next = index + 1; next < run.cpuAtPhase.size(); ++next)
        if (run.cpuAtPhase[next] >= 0) return run.cpuAtPhase[next] - run.cpuAtPhase[index];
    return run.workerCpuSeconds - run.cpuAtPhase[index];
}

} // namespace bench
