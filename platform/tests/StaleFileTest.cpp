#include "platform/StaleFile.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct StaleCase {
    const char* name;
    bool folderWritable;
    bool fileWritable;
    const char* reason;
    const char* left; // the file afterwards; "-" for none
};

const StaleCase staleCases[] = {
    {"writable folder", true, false, "", "-"},
    {"read-only folder, writable file", false, true, "", ""},
    {"read-only folder, read-only file", false, false, "Permission denied", "OK\r\nold\r\n"},
};

} // namespace

// File modes must count: as root the cases run as another user.
TEST(StaleFile, RemovedElseEmptiedElseTheReason) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    for (const StaleCase& c : staleCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "app";
        const fs::path report = folder / "progRep.txt";
        fs::create_directories(folder);
        std::ofstream(report) << "OK\r\nold\r\n";
        testing_support::shareWithOtherUser(dir.path());
        ::chmod(report.c_str(), c.fileWritable ? 0666 : 0444);
        ::chmod(folder.c_str(), c.folderWritable ? 0777 : 0555);

        const std::optional<std::string> reason =
            testing_support::asOtherUser([&] { return platform::clearStaleFile(report.string()); });
        ::chmod(folder.c_str(), 0777);
        if (!reason) GTEST_SKIP() << "could not switch to the other user";
        EXPECT_EQ(*reason, c.reason);
        std::ifstream in(report, std::ios::binary);
        EXPECT_EQ(fs::exists(report) ? std::string(std::istreambuf_iterator<char>(in), {}) : "-", c.left);
    }
}

TEST(StaleFile, NoFileIsNothingToClear) {
    testing_support::TempDir dir;
    EXPECT_EQ(platform::clearStaleFile(dir.file("progRep.txt")), "");
}

// A report kept through a link: the earlier run's file it names goes, the link
// stays, so that this run's report is written where the link points.
TEST(StaleFile, ThroughALinkTheFileItNamesGoes) {
    testing_support::TempDir dir;
    const fs::path report = dir.path() / "progRep.txt";
    fs::create_directory(dir.path() / "station");
    std::ofstream(dir.path() / "station" / "report.txt") << "OK\r\nold\r\n";
    fs::create_symlink("station/report.txt", report);
    EXPECT_EQ(platform::clearStaleFile(report.string()), "");
    EXPECT_TRUE(fs::is_symlink(report));
    EXPECT_FALSE(fs::exists(dir.path() / "station" / "report.txt"));
    // A link to nothing leaves nothing to clear.
    EXPECT_EQ(platform::clearStaleFile(report.string()), "");
    EXPECT_TRUE(fs::is_symlink(report));
}
