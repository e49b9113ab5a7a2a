#include "launchers/ombrin/Main.h"

#include "launchers/core/InstallerChoice.h"
#include "launchers/windows/ModuleFile.h"
#include "launchers/windows/Wow64.h"

#include <windows.h>
#include <shellapi.h>

namespace {

// A file, not a folder of that name.
bool fileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool IsWow64Host() {
    const HMODULE kernel32 = LoadLibraryA("kernel32.dll");
    if (!kernel32)
        return false;
    bool wow64 = false;
    BOOL flag = FALSE;
    if (const auto isWow64Process = launchers::isWow64ProcessIn(kernel32))
        wow64 = isWow64Process(GetCurrentProcess(), &flag) && flag;
    FreeLibrary(kernel32);
    return wow64;
}

bool Is64BitSystem() {
    return IsWow64Host();
}

std::wstring RunFile(const std::wstring& file, const std::wstring& parameters) {
    try {
        // Wide texts of any length, so that a folder outside the ANSI code
        // page or deeper than 255 characters reaches the shell whole.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
        return result > 32 ? std::wstring() : L"error " + std::to_wstring(result);
    } catch (...) {
        return L"error";
    }
}

bool RunDriverSetup() {
    bool started = false;
    try {
        const std::wstring path =
            launchers::folderOf(launchers::moduleFileName()) + launchers::ombrinSetup(Is64BitSystem());
        // A missing setup ends the program silently.
        if (fileExists(path)) {
            RunFile(path, std::wstring());
            started = true;
        }
    } catch (...) {
    }
    return started;
}
