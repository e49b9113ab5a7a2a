#pragma once

#include <string>

namespace platform {

// The folder of a path as its bytes give it: "." for a bare name, "/" at the root.
std::string folderOf(const std::string& path);

// Follows the links the path ends in to the file they name, which need not
// exist yet, so that the file is written or removed and the links stay. 0, or
// the error (ELOOP for a loop, as the system counts it).
int followLinks(std::string& path);

} // namespace platform
