#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// One line per mounted drive of interest (removable, fixed, optical):
// "<mount point> <volume label> <kind>", in UTF-8. The controller's own USB
// drive is recognised by its label inside the line.
std::vector<std::string> listDriveLines();

// Replaces the system's drive listing (tests, simulator); an empty function restores it.
void setDriveListHook(std::function<std::vector<std::string>()> hook);

} // namespace platform
