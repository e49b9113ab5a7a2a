#pragma once

#include <string>

namespace platform {

// Removes a file an earlier run left behind, so nobody reads it as this run's.
// Where the folder forbids removing it, the file is emptied in place when the
// user may write it. A link stays: the file it names is the one removed, links
// followed as for a file the program replaces (FilePath.h). Only a regular file
// is removed or emptied: a folder, FIFO, device or socket stays as it is. Empty
// when nothing of it is left to read (removed, never there, or emptied), else
// the reason it is still there, as the system words it.
std::string clearStaleFile(const std::string& target);

} // namespace platform
