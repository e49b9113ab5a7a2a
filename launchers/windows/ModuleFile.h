#pragma once

#include <string>

namespace launchers {

// The full path of the running program, however long it is; empty when
// Windows cannot tell it.
std::wstring moduleFileName();

} // namespace launchers
