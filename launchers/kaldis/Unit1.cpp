#include "launchers/kaldis/Unit1.h"

#include "launchers/core/InstallerChoice.h"
#include "launchers/windows/ModuleFile.h"
#include "launchers/windows/Wow64.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {
launchers::IsWow64ProcessFn isWow64Process = nullptr;
}

int QueryWow64Flag() {
    isWow64Process = launchers::isWow64ProcessIn(GetModuleHandleW(L"kernel32"));
    if (!isWow64Process)
        return 0;
    // A failed call leaves the flag at 0: 32-bit.
    BOOL flag = FALSE;
    isWow64Process(GetCurrentProcess(), &flag);
    return flag;
}

int Is64BitWindows() {
    return QueryWow64Flag() != 0 ? 1 : 0;
}

bool IsWindows8OrLater() {
    // Without a manifest entry declaring support, Windows 8.1 and later
    // report 6.2 here; all of them count as Windows 8 or later.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    return launchers::isWindows8OrLaterVersion(version.dwMajorVersion, version.dwMinorVersion);
}

void LaunchDriverInstaller() {
    const bool windows8OrLater = IsWindows8OrLater();
    const bool windows64Bit = Is64BitWindows() == 1;
    const std::wstring path =
        launchers::folderOf(launchers::moduleFileName()) + launchers::kaldisInstaller(windows8OrLater, windows64Bit);
    // Neither checked nor waited for: the installer reports its own outcome,
    // and a missing one goes unreported.
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}
