#pragma once

#include <string>

namespace platform {

// Empties a file an earlier run left behind, in place, so nobody reads it as
// this run's, while it keeps what its administrator gave it: its owner, group,
// mode and ACL stay, as they do for every file the program replaces. Only a
// file that rule would replace is emptied: a regular file the user may write,
// with a write bit for someone (root included); anything else stays as it is.
// A link stays: the file it names is the one emptied, links followed as for a
// file the program replaces (FilePath.h). A file with other names (hard links)
// keeps its content under them: the name given is replaced by an empty file by
// that rule instead. Empty when nothing of it is left to
// read (emptied, or never there), else the reason it is still there, as the
// system words it.
std::string clearStaleFile(const std::string& target);

} // namespace platform
