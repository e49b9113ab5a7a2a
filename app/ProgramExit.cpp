/*
 * Keeps the exit status, atomic so that threads may set and read it at once, and ends the process
 * itself when the engine outlasts its time.
 */
#include "ProgramExit.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"
#include "foundation/TraceLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> exitStatus{0};

} // namespace

int programExitStatus() {
    return exitStatus.load();
}

void setProgramExitStatus(int status) {
    exitStatus.store(status);
}

void stopDwlEngineBeforeExit(int timeoutMs) {
    KELMO::CTRLORB::requestDwlTermination();
    if (KELMO::CTRLORB::shutdownDwlEngine(timeoutMs)) return;
    KELMO_LOG("The download engine did not stop: the program ends without it");
    // _Exit flushes no stdio buffers, so they are written out first.
    std::fflush(nullptr);
    std::_Exit(programExitStatus());
}
