#pragma once

#include <functional>
#include <string>

namespace platform {

// Lifts the removal lock of a drive: the SCSI allow-medium-removal request on
// the whole disk, opened read-only. Nothing is unmounted or ejected; the device
// decides what to do once it may go. False with the reason when the request
// could not be made or the device refused it.
bool allowMediumRemoval(const std::string& diskNode, std::string& reason);

// Replaces the request (tests, simulator); an empty function restores it.
void setMediumRemovalHook(std::function<bool(const std::string& diskNode, std::string& reason)> hook);

} // namespace platform
