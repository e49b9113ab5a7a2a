#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Why a wine prefix of that bitness cannot be made here (wine, wineserver or
// the loader missing); empty when it can. 32-bit programs need wine's 32-bit
// loader in either prefix.
std::string wineMissing(bool windows64Bit);

// A fresh wine prefix of its own in the given folder (which the caller
// deletes), with a wineserver of its own, so that tests running side by side
// never meet. Wine runs without a display, without debug output and without
// offering its add-on downloads, and with the folder as its home. Every
// command is bounded by a time-out; the destructor ends the prefix's
// wineserver and whatever still runs in it.
class WinePrefix {
public:
    // "win64" or "win32".
    WinePrefix(const std::filesystem::path& folder, const std::string& arch);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Creates the prefix; the exit status of wineboot, or of the wait for it.
    int boot();

    // "win7", "win10", ...: what the programs of the prefix are told.
    int setWindowsVersion(const std::string& version);

    // Runs the program, then waits until everything it started has ended too,
    // so that their traces are complete. The program's exit status, or the
    // wait's when that failed.
    int runAndWait(const std::filesystem::path& program);

    // Sets an environment variable for the programs of later runs.
    void setEnvironment(const std::string& name, const std::string& value);

private:
    int run(const std::vector<std::string>& command, int seconds);
    int waitForServer();

    std::vector<std::string> environment;
};

// The name Windows programs under wine see for a local file: "Z:" and the
// path with backslashes.
std::string windowsPath(const std::filesystem::path& path);

} // namespace testing_support
