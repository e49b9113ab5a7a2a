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

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StaleCase {
    const char* name;
    bool folderWritable;
    mode_t fileMode;
    const char* before; // the earlier run's file
    const char* reason;
    const char* left; // the file afterwards
};

// Whether the folder allows removing the file changes nothing: the file is
// emptied where it is, or stays as it is.
const StaleCase staleCases[] = {
    {"writable folder, writable file", true, 0666, "OK\r\nold\r\n", "", ""},
    {"read-only folder, writable file", false, 0666, "OK\r\nold\r\n", "", ""},
    {"writable folder, read-only file", true, 0444, "OK\r\nold\r\n", "Permission denied",
     "OK\r\nold\r\n"},
    {"read-only folder, read-only file", false, 0444, "OK\r\nold\r\n", "Permission denied",
     "OK\r\nold\r\n"},
    {"an empty read-only file: nothing to read", false, 0444, "", "", ""},
};

} // namespace

// File modes must count: as root the cases run as another user.
TEST(StaleFile, EmptiedInPlaceElseTheReason) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
        GTEST_SKIP() << why;
    for (const StaleCase& c : staleCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "app";
        const fs::path report = folder / "progRep.txt";
        fs::create_directories(folder);
        std::ofstream(report) << c.before;
        testing_support::shareWithOtherUser(dir.path());
        ::chmod(report.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderWritable ? 0777 : 0555);

        const std::optional<std::string> reason =
            testing_support::asOtherUser([&] { return platform::clearStaleFile(report.string()); });
        ::chmod(folder.c_str(), 0777);
        if (!reason) GTEST_SKIP() << "could not switch to the other user";
        EXPECT_EQ(*reason, c.reason);
        ASSERT_TRUE(fs::is_regular_file(report));
        EXPECT_EQ(textOf(report), c.left);
    }
}

// Emptied where it is, the file stays the one its administrator made: the same
// file, so the same owner, group, mode and ACL. One with no write bit for
// anyone stays read-only for root too, as the rule for replaced files keeps it.
TEST(StaleFile, TheEmptiedFileKeepsItsAttributes) {
    for (const mode_t mode : {0600, 0640, 0604, 0444}) {
        SCOPED_TRACE(mode);
        testing_support::TempDir dir;
        const fs::path report = dir.path() / "progRep.txt";
        std::ofstream(report) << "OK\r\nold\r\n";
        ::chmod(report.c_str(), mode);
        struct stat before {};
        ASSERT_EQ(::stat(report.c_str(), &before), 0);

        const bool writable = (mode & 0222) != 0;
        EXPECT_EQ(platform::clearStaleFile(report.string()), writable ? "" : "Permission denied");
        struct stat after {};
        ASSERT_EQ(::stat(report.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(textOf(report), writable ? "" : "OK\r\nold\r\n");
    }
}

TEST(StaleFile, NoFileIsNothingToClear) {
    testing_support::TempDir dir;
    EXPECT_EQ(platform::clearStaleFile(dir.file("progRep.txt")), "");
    EXPECT_FALSE(fs::exists(dir.path() / "progRep.txt"));
}

// A report kept through a link: the earlier run's file it names is emptied, the
// link stays, so that this run's report is written where the link points.
TEST(StaleFile, ThroughALinkTheFileItNamesIsEmptied) {
    testing_support::TempDir dir;
    const fs::path report = dir.path() / "progRep.txt";
    fs::create_directory(dir.path() / "station");
    std::ofstream(dir.path() / "station" / "report.txt") << "OK\r\nold\r\n";
    fs::create_symlink("station/report.txt", report);
    EXPECT_EQ(platform::clearStaleFile(report.string()), "");
    EXPECT_TRUE(fs::is_symlink(report));
    EXPECT_EQ(textOf(dir.path() / "station" / "report.txt"), "");
    // A link to nothing leaves nothing to clear, and nothing is made.
    fs::remove(dir.path() / "station" / "report.txt");
    EXPECT_EQ(platform::clearStaleFile(report.string()), "");
    EXPECT_TRUE(fs::is_symlink(report));
    EXPECT_FALSE(fs::exists(dir.path() / "station" / "report.txt"));
}

// A report that is also another file by a hard link (the operator's own copy,
// or a file of root's linked in by someone who may write the program's folder):
// the start empties the report's name only, the other name keeps its content,
// and the emptied report keeps its mode.
TEST(StaleFile, AHardLinkedFileKeepsItsContentUnderItsOtherName) {
    testing_support::TempDir dir;
    const fs::path other = dir.path() / "notes.txt";
    const fs::path report = dir.path() / "progRep.txt";
    std::ofstream(other) << "my own notes\n";
    ::chmod(other.c_str(), 0640);
    fs::create_hard_link(other, report);
    EXPECT_EQ(platform::clearStaleFile(report.string()), "");
    EXPECT_EQ(textOf(other), "my own notes\n");
    ASSERT_TRUE(fs::is_regular_file(report));
    EXPECT_EQ(textOf(report), "");
    struct stat after {};
    ASSERT_EQ(::stat(report.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}
