// Stands in for an installer in the tests under wine: appends one UTF-8 line,
// its own path, a tab and the number of arguments it was given, to the file
// that FENDRA_STUB_LOG names, and ends.
#include "launchers/windows/ModuleFile.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring environmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring logName = environmentVariable(L"FENDRA_STUB_LOG");
    if (logName.empty())
        return 1;
    const std::string line =
        utf8(launchers::moduleFileName() + L"\t" + std::to_wstring(__argc - 1) + L"\n");
    const HANDLE log = CreateFileW(logName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const bool complete = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                          written == line.size();
    CloseHandle(log);
    return complete ? 0 : 1;
}
