#pragma once

#include "SuiteConstants.h"

#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// The COM port of a USB controller ("COM" and its number), or the empty text
// when none was found. When the controller shows up as the maker's USB drive
// and releaseAllowed is set, the drive is released once and given up to 2 s to
// leave; then the port list is searched up to 40 times 50 ms, and the search is
// repeated while retry is below 3. Raises nothing.
KELMO::Str recoverComPort(bool releaseAllowed, int retry);

// Replaces the list's content by the port names that hold "(COM", such as
// "STMicroelectronics Virtual COM Port (COM12)". A listing failure shows a box
// "Error " + its reason and leaves the list empty. Nothing without a list.
void getCOMPortDetailedList(StringList* list);

// Replaces the list's content by the machine's port names "COM1" to "COM99";
// a listing failure leaves it as it was. Nothing without a list.
void getCOMPortSimpleList(StringList* list);

} // namespace KELMO::CTRLORB
