// Kaldis and Ombrin as they are shipped, run under wine beside stub
// installers that note where they were started from.
#include "launchers/tests/WinePrefix.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::windowsPath;

const char* const kInstallers[] = {
    "Win7/dpinst_x86.exe", "Win7/dpinst_amd64.exe", "Win8/dpinst_x86.exe",
    "Win8/dpinst_amd64.exe", "VCP_V1.3.1_Setup.exe", "VCP_V1.3.1_Setup_x64.exe",
};

// Characters of a name as Windows counts them: UTF-16 units, one for every
// character used here.
size_t windowsLength(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The programs' folder: outside the ANSI code page, and so deep that the
// longest setup path has 259 characters, the most the shell starts, and more
// than an ANSI buffer of 256 bytes holds.
fs::path launcherFolder(const fs::path& root) {
    const auto named = root / "Ωμέγα-Треибер";
    const size_t taken = windowsLength(windowsPath(named)) + 2 + std::string("VCP_V1.3.1_Setup_x64.exe").size();
    return named / std::string(taken < 259 ? 259 - taken : 1, 'x');
}

struct PrefixCase {
    const char* arch;
    bool windows64Bit;
    const char* kaldisOnWin7;
    const char* kaldisOnWin10;
    const char* ombrin;
};

void PrintTo(const PrefixCase& prefix, std::ostream* out) {
    *out << prefix.arch;
}

class LaunchersUnderWine : public testing::TestWithParam<PrefixCase> {
protected:
    void SetUp() override {
        const auto missing = testing_support::wineMissing(GetParam().windows64Bit);
        if (!missing.empty())
            GTEST_SKIP() << missing;

        folder = launcherFolder(temp.path());
        fs::create_directories(folder / "Win7");
        fs::create_directories(folder / "Win8");
        fs::copy_file(FENDRA_LAUNCHER_DIR "/Kaldis.exe", folder / "Kaldis.exe");
        fs::copy_file(FENDRA_LAUNCHER_DIR "/Ombrin.exe", folder / "Ombrin.exe");
        for (const char* installer : kInstallers)
            fs::copy_file(FENDRA_STUB_INSTALLER, folder / installer);

        wine.emplace(temp.path(), GetParam().arch);
        wine->setEnvironment("FENDRA_STUB_LOG", windowsPath(startedLog()));
        ASSERT_EQ(wine->boot(), 0) << "making the " << GetParam().arch << " prefix";
    }

    fs::path startedLog() const { return temp.path() / "started.log"; }

    // The stubs started since the last call, each as "path\targuments".
    std::vector<std::string> takeStarted() {
        std::vector<std::string> lines;
        std::ifstream in(startedLog());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        in.close();
        fs::remove(startedLog());
        return lines;
    }

    // How the stub notes a start of the installer, with no arguments.
    std::vector<std::string> started(const std::string& installer) const {
        return {windowsPath(folder) + "\\" + installer + "\t0"};
    }

    testing_support::TempDir temp;
    fs::path folder;
    std::optional<testing_support::WinePrefix> wine;
};

TEST_P(LaunchersUnderWine, StartTheInstallerThatFitsOrNothingWhenItIsMissing) {
    const auto& prefix = GetParam();
    const std::pair<const char*, const char*> versions[] = {{"win7", prefix.kaldisOnWin7},
                                                            {"win10", prefix.kaldisOnWin10}};
    // A failed or timed-out run stops the test, so that a broken wine costs
    // one time-out, not one per step.
    for (const auto& [version, kaldisInstaller] : versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(wine->setWindowsVersion(version), 0);
        ASSERT_EQ(wine->runAndWait(folder / "Kaldis.exe"), 0);
        EXPECT_EQ(takeStarted(), started(kaldisInstaller));
        ASSERT_EQ(wine->runAndWait(folder / "Ombrin.exe"), 0);
        EXPECT_EQ(takeStarted(), started(prefix.ombrin));
    }

    for (const char* installer : kInstallers)
        fs::remove(folder / installer);
    ASSERT_EQ(wine->runAndWait(folder / "Kaldis.exe"), 0);
    ASSERT_EQ(wine->runAndWait(folder / "Ombrin.exe"), 0);
    EXPECT_EQ(takeStarted(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, LaunchersUnderWine,
    testing::Values(PrefixCase{"win64", true, "Win7\\dpinst_amd64.exe", "Win8\\dpinst_amd64.exe", "VCP_V1.3.1_Setup_x64.exe"},
                    PrefixCase{"win32", false, "Win7\\dpinst_x86.exe", "Win8\\dpinst_x86.exe", "VCP_V1.3.1_Setup.exe"}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.arch); });

} // namespace
