#pragma once

#include "SuiteConstants.h"

#include "foundation/Str.h"

#include <cstdint>

namespace KELMO::CTRLORB {

// One drive as its line shows it. Every line is composed from its own drive's
// values only: nothing of the drive examined before it carries over.
struct TDrive {
    KELMO::Str Volume;     // the volume's device node, where Windows names a drive letter
    KELMO::Str VolumeName; // label; "Lecteur Vide" for a drive without medium
    KELMO::Str TailleLib;  // free space available to the user
    KELMO::Str TailleTot;  // total size
    KELMO::Str SystFich;   // file system
    KELMO::Str Properties; // printable identification of the device
};

// Appends one line per selected drive of the machine: removable drives and
// optical drives that can come and go, and every fixed drive. Does not empty
// the list. A line reads: volume, identification, kind, file system, "( free /
// total )" and label; its first word is the volume's node.
void Liste_USB(StringList& list, bool removable, bool fixed, bool cdrom);

// Lifts the removal lock of the volume on that node (the first word of its
// line). Only removable and optical drives are asked; false for any other, for
// a node that is no drive, and when the request failed (traced, nothing more).
bool PhysicalRemovalVolume(const KELMO::Str& volume);

// A byte count in the unit that keeps it under 1000 (octet(s), Ko, Mo, Go, To),
// with two decimals and the user's decimal separator.
KELMO::Str formatSize(std::uint64_t bytes);

} // namespace KELMO::CTRLORB
