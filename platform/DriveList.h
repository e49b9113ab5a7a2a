#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// One line per mounted drive of interest (removable, fixed, optical):
// "<mount point> <volume label> <kind>", in UTF-8. The controller's own USB
// drive is recognised by its label inside the line.
std::vector<std::string> listDriveLines();

// The volume label a link name of the device manager's label folder stands for:
// it writes "\xNN" for each byte it does not keep as it is.
std::string decodeLabelLinkName(const std::string& linkName);

// Replaces the system's drive listing (tests, simulator); an empty function restores it.
void setDriveListHook(std::function<std::vector<std::string>()> hook);

} // namespace platform
