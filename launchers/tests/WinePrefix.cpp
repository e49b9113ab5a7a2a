#include "launchers/tests/WinePrefix.h"

#include "launchers/tests/BoundedRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

namespace {

// Generous bounds: under a loaded CI machine a fresh 64-bit prefix takes
// several times its usual 10 s.
constexpr int kBootSeconds = 180;
constexpr int kRunSeconds = 60;

std::filesystem::path onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Whether the file is an ELF program of that class (1: 32-bit, 2: 64-bit).
bool isElf(const std::filesystem::path& file, int elfClass) {
    std::ifstream in(file, std::ios::binary);
    char header[5] = {};
    return in.read(header, sizeof header) && std::string(header, 4) == "\x7f" "ELF" && header[4] == elfClass;
}

// Debian keeps the loaders apart from the wine script on PATH; elsewhere
// "wine" and "wine64" on PATH are the loaders themselves.
bool hasLoader(const std::string& name, int elfClass) {
    return isElf("/usr/lib/wine/" + name, elfClass) || isElf(onPath(name), elfClass);
}

// Wine's own settings come from the prefix alone, and wine gets no display.
bool replacedVariable(const std::string& entry) {
    return entry.rfind("WINE", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0;
}

} // namespace

std::string wineMissing(bool windows64Bit) {
    for (const char* program : {"wine", "wineserver", "timeout"})
        if (onPath(program).empty())
            return std::string(program) + " is not installed";
    if (!hasLoader("wine", 1))
        return "wine's 32-bit loader is not installed (Debian: wine32:i386)";
    if (windows64Bit && !hasLoader("wine64", 2))
        return "wine's 64-bit loader is not installed (Debian: wine64)";
    return {};
}

WinePrefix::WinePrefix(const std::filesystem::path& folder, const std::string& arch) {
    for (char** entry = environ; *entry; ++entry)
        if (!replacedVariable(*entry))
            environment.emplace_back(*entry);
    setEnvironment("WINEPREFIX", (folder / "prefix").string());
    setEnvironment("WINEARCH", arch);
    setEnvironment("WINEDEBUG", "-all");
    // No Mono or Gecko download offers and no menu entries on the host.
    setEnvironment("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=d");
    setEnvironment("HOME", folder.string());
}

WinePrefix::~WinePrefix() {
    run({"wineserver", "-k"}, kRunSeconds);
    waitForServer();
}

void WinePrefix::setEnvironment(const std::string& name, const std::string& value) {
    const std::string key = name + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(key, 0) == 0; });
    environment.push_back(key + value);
}

int WinePrefix::boot() {
    const int status = run({"wineboot", "--init"}, kBootSeconds);
    const int wait = waitForServer();
    return status != 0 ? status : wait;
}

int WinePrefix::setWindowsVersion(const std::string& version) {
    return run({"wine", "reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/t", "REG_SZ", "/d", version, "/f"},
               kRunSeconds);
}

int WinePrefix::runAndWait(const std::filesystem::path& program) {
    const int status = run({"wine", program.string()}, kRunSeconds);
    const int wait = waitForServer();
    return wait != 0 ? wait : status;
}

int WinePrefix::run(const std::vector<std::string>& command, int seconds) {
    return runBounded(command, environment, seconds);
}

int WinePrefix::waitForServer() {
    return run({"wineserver", "-w"}, kRunSeconds);
}

std::string windowsPath(const std::filesystem::path& path) {
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

} // namespace testing_support
