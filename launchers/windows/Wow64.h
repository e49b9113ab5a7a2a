#pragma once

#include <windows.h>

namespace launchers {

// IsWow64Process is looked up at run time because early Windows XP releases
// lack it (and are 32-bit). Null when kernel32 is null or lacks it.
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
IsWow64ProcessFn isWow64ProcessIn(HMODULE kernel32);

} // namespace launchers
