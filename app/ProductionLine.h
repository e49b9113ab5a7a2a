#pragma once

#include "foundation/Str.h"

// What a production line's run ("-prod") settles before Qt starts.

// The fewest file descriptors a run needs: with fewer, the libraries under Qt
// fail at a random point of the run, some by aborting the program.
constexpr int fewestFileDescriptors = 16;

// Why the process's descriptor limit is too low for a run; empty when it is not.
KELMO::Str descriptorShortage();

// Nobody watches a production line: without any display it runs offscreen.
// Qt runs its own event loop, not GLib's, which aborts where descriptors run
// out.
void prepareProductionEnvironment();
