#pragma once

#include <filesystem>

namespace platform {

// A runtime folder of the user's own among the program's per-user files:
// "runtime" in the user's folder of this program (userConfigFolder), mode 0700,
// made when missing. Empty when none can be had: no such folder can be named
// or made, or what is there is not a folder of this user's alone (a link, a
// file, another owner, other rights), which is left as it is.
std::filesystem::path privateRuntimeFolder();

} // namespace platform
