#include "platform/ReplacingFile.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(platform::ReplacingFile& file, const std::string& text) {
    ASSERT_NE(file.stream(), nullptr);
    std::fwrite(text.data(), 1, text.size(), file.stream());
}

} // namespace

TEST(ReplacingFile, TheTargetChangesOnlyOnCommit) {
    testing_support::TempDir dir;
    const fs::path target = dir.path() / "settings";
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        platform::ReplacingFile file(target.string());
        write(file, "abandoned");
        EXPECT_EQ(contentOf(target), "old");
    }
    EXPECT_EQ(contentOf(target), "old");

    platform::ReplacingFile file(target.string());
    write(file, "new");
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplacingFile, ALinkedTargetIsReplacedWhereTheLinkPoints) {
    testing_support::TempDir dir;
    const fs::path real = dir.path() / "real";
    const fs::path link = dir.path() / "link";
    std::ofstream(real) << "old";
    fs::create_symlink(real, link);

    platform::ReplacingFile file(link.string());
    write(file, "new");
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(real), "new");
}

namespace {

enum class Target { Writable, ReadOnly, Absent };

struct RuleCase {
    const char* name;
    bool folderWritable;
    Target target;
    // What the other user sees: the check before any work and the write's
    // reason ("" when replaced), the content afterwards ("" for no file), and
    // how it was replaced ("renamed", "in place", or "-" when it was not).
    const char* reason;
    const char* content;
    const char* how;
};

const RuleCase ruleCases[] = {
    {"writable folder, writable file", true, Target::Writable, "", "new", "renamed"},
    {"writable folder, read-only file", true, Target::ReadOnly, "Permission denied", "old", "-"},
    {"writable folder, no file", true, Target::Absent, "", "new", "renamed"},
    {"read-only folder, writable file", false, Target::Writable, "", "new", "in place"},
    {"read-only folder, read-only file", false, Target::ReadOnly, "Permission denied", "old", "-"},
    {"read-only folder, no file", false, Target::Absent, "Permission denied", "", "-"},
};

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << std::oct << (mode & 0777);
    return text.str();
}

// Run as the other user: "check|reason|content|how|mode|entries of the folder".
std::string replaceAndLook(const fs::path& folder, const fs::path& target) {
    struct stat before {};
    const bool existed = ::stat(target.c_str(), &before) == 0;
    const std::string check = platform::ReplacingFile::whyNotReplaceable(target.string());
    const std::string reason = platform::ReplacingFile::writeWhole(target.string(), "new", 3);
    struct stat after {};
    const bool exists = ::stat(target.c_str(), &after) == 0;
    const char* how = !reason.empty()                      ? "-"
                      : existed && after.st_ino == before.st_ino ? "in place"
                                                                 : "renamed";
    const auto entries = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    return check + "|" + reason + "|" + contentOf(target) + "|" + how + "|" +
           (exists ? octal(after.st_mode) : "-") + "|" + std::to_string(entries);
}

mode_t processUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// File modes must count: as root the cases run as another user.
TEST(ReplacingFile, TheRuleByFolderAndFile) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    for (const RuleCase& c : ruleCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        if (c.target != Target::Absent) std::ofstream(target) << "old";
        testing_support::shareWithOtherUser(dir.path());
        const mode_t fileMode = c.target == Target::ReadOnly ? 0444 : 0666;
        if (c.target != Target::Absent) ::chmod(target.c_str(), fileMode);
        ::chmod(folder.c_str(), c.folderWritable ? 0777 : 0555);

        const std::optional<std::string> seen =
            testing_support::asOtherUser([&] { return replaceAndLook(folder, target); });
        ::chmod(folder.c_str(), 0777);
        if (!seen) GTEST_SKIP() << "could not switch to the other user";

        // A file keeps its mode; a new one gets what a plainly created file gets.
        const bool exists = *c.content != '\0';
        const mode_t mode = c.target == Target::Absent ? 0666 & ~processUmask() : fileMode;
        EXPECT_EQ(*seen, std::string(c.reason) + "|" + c.reason + "|" + c.content + "|" + c.how + "|" +
                             (exists ? octal(mode) : "-") + "|" + (exists ? "1" : "0"));
    }
}

TEST(ReplacingFile, AFolderOrAMissingFolderIsNoTarget) {
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "folder");
    for (const char* name : {"folder", "missing/settings"}) {
        const std::string target = dir.file(name);
        const std::string reason = platform::ReplacingFile::writeWhole(target, "new", 3);
        EXPECT_EQ(reason, platform::ReplacingFile::whyNotReplaceable(target)) << name;
        EXPECT_EQ(reason, name == std::string("folder") ? "Is a directory" : "No such file or directory");
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}
