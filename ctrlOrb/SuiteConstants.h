#pragma once

#include "foundation/Str.h"

#include <vector>

namespace KELMO::CTRLORB {

// The catalogue's display-name element and the application file extension are
// the foundation's (foundation/SuiteFormats.h): the catalogue reads them too.

extern const KELMO::Str SUITE_NAME;
extern const KELMO::Str SUITE_NAME_ORDANO;
extern const KELMO::Str EXT_PXDE;
extern const KELMO::Str MAKER_DRIVE_NAME;
extern const KELMO::Str ST_VENDOR_NAME;
extern const KELMO::UnicodeString WEB_LOAD_PAGE;

// The class library's string list.
using StringList = std::vector<KELMO::UnicodeString>;

// Appends one line per removable, fixed or optical drive; does not empty the list first.
void listUsbDrives(StringList& list);

// Index of the first line holding the maker's drive name (case-sensitive,
// anywhere in the line); -1 when none does or there is no list.
int findMakerDrive(const StringList* list);
// The same with the vendor name of the controller's virtual COM port.
int findStComPort(const StringList* list);

} // namespace KELMO::CTRLORB
