/*
 * Maps the Windows version and bitness to installer names and splits the folder off a file name,
 * without calling Windows.
 */
#include "launchers/core/InstallerChoice.h"

namespace launchers {

const wchar_t* kaldisInstaller(bool windows8OrLater, bool windows64Bit) {
    if (windows8OrLater)
        return windows64Bit ? L"Win8\\dpinst_amd64.exe" : L"Win8\\dpinst_x86.exe";
    return windows64Bit ? L"Win7\\dpinst_amd64.exe" : L"Win7\\dpinst_x86.exe";
}

const wchar_t* ombrinSetup(bool windows64Bit) {
    return windows64Bit ? L"VCP_V1.3.1_Setup_x64.exe" : L"VCP_V1.3.1_Setup.exe";
}

bool isWindows8OrLaterVersion(unsigned long major, unsigned long minor) {
    // 6.1 fails and 6.2 passes; majors 7 to 9 count as earlier.
    return (major == 6 && minor > 1) || major == 10;
}

std::wstring folderOf(const std::wstring& fileName) {
    const auto delimiter = fileName.find_last_of(L"\\/:");
    // For "C:Ombrin.exe" the colon is at 1, so two characters stay.
    return delimiter == std::wstring::npos ? std::wstring() : fileName.substr(0, delimiter + 1);
}

} // namespace launchers
