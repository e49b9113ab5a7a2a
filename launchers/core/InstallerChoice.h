#pragma once

#include <string>

// What the two launchers decide, apart from the Windows calls that feed it,
// so that it can be tested on any machine. Texts are wide because the
// launchers hand them to the wide-character shell calls as they are.
namespace launchers {

// Kaldis's driver-package installer, relative to its own folder:
// "Win8\" or "Win7\" by the Windows version, "dpinst_amd64.exe" or
// "dpinst_x86.exe" by the bitness of Windows.
const wchar_t* kaldisInstaller(bool windows8OrLater, bool windows64Bit);

// Ombrin's setup program, in its own folder, by the bitness of Windows.
const wchar_t* ombrinSetup(bool windows64Bit);

// Windows 8 and later report 6.2 or 6.3 (10.0 only to programs that declare
// support for it); 6.1 and below are Windows 7 and earlier.
bool isWindows8OrLaterVersion(unsigned long major, unsigned long minor);

// The folder part of a Windows file name, with its final delimiter; empty
// when the name has no folder.
std::wstring folderOf(const std::wstring& fileName);

} // namespace launchers
