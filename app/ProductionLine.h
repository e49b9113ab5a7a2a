#pragma once

#include "foundation/Str.h"

// What a production line's run ("-prod") settles before Qt starts.

// The fewest file descriptors a run needs: with fewer, the libraries under Qt
// fail at a random point of the run, some by aborting the program.
constexpr int fewestFileDescriptors = 16;

// One production run at a time per program folder (appDir, ending in "/"): the
// folder is held from here to the end of the process. Empty when this run holds
// it, else the line that names the run in progress. Where the system cannot lock
// the folder at all, the run goes on as it would have, with a line in the trace log.
KELMO::Str holdProgramFolder(const KELMO::Str& appDir);

// Whether a production run of the program folder (appDir) is in progress in
// another process now: its report is that run's, not an earlier run's.
bool productionRunInProgress(const KELMO::Str& appDir);

// Why the process's descriptor limit is too low for a run; empty when it is not.
KELMO::Str descriptorShortage();

// Nobody watches a production line: without any display it runs offscreen.
// Qt runs its own event loop, not GLib's, which aborts where descriptors run
// out.
void prepareProductionEnvironment();
