#pragma once

#include "foundation/Str.h"

#include <cstddef>
#include <vector>

namespace KELMO::CTRLORB {

// The longest web file name the controller's drive takes, in bytes.
inline constexpr std::size_t WEB_FILE_NAME_MAX_BYTES = 24;

// Why a web file name cannot be sent: names reach the controller's shell
// unquoted, and names on this system may hold bytes the controller's drive
// never allows.
enum class WebNameFault {
    None,
    TooLong,       // more than WEB_FILE_NAME_MAX_BYTES bytes
    ForbiddenByte, // a byte below 0x20, 0x7F, or one of \ : * ? " < > |
};

WebNameFault webFileNameFault(const KELMO::Str& name);

// The names of the files a web-site download sends for the folder: the regular
// files directly in it, links followed, without hidden ones (a leading ".");
// sub-folders, devices, FIFOs and sockets are left out. Sorted by name, byte by
// byte. A missing or unreadable folder gives none.
std::vector<KELMO::Str> webSiteFileNames(const KELMO::Str& folder);

} // namespace KELMO::CTRLORB
