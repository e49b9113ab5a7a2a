#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Runs the command (searched on PATH) with exactly the given environment
// ("NAME=value" entries) under coreutils' timeout, which ends the command's
// whole process group after the given seconds. The command's exit status;
// 124 when it was stopped (137 when it had to be killed); -1 when it could
// not be started or died by a signal.
int runBounded(const std::vector<std::string>& command, const std::vector<std::string>& environment, int seconds);

} // namespace testing_support
