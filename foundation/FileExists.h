#pragma once

#include "Str.h"

namespace KELMO {

// True when path names a regular file, links followed: a folder, a device or a
// dangling link is no file.
bool fileExists(const Str& path);
// True when path names a folder, links followed.
bool directoryExists(const Str& path);

} // namespace KELMO
