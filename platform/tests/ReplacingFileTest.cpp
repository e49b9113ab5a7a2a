#include "platform/ReplacingFile.h"
#include "platform/tests/FullDisk.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An extended attribute's value; "-" where the file has none of that name.
std::string attributeOf(const fs::path& path, const char* name) {
    char value[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "-" : std::string(value, static_cast<std::size_t>(size));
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

namespace {

struct LinkCase {
    const char* name;
    // The links made in the folder, name and what it names, the target first.
    std::vector<std::pair<const char*, const char*>> links;
    bool namedFileExists;
    // The check's and the write's reason ("" when written), and where the
    // content went ("" when nowhere).
    const char* reason;
    const char* written;
};

const LinkCase linkCases[] = {
    {"a link to a file", {{"link", "real"}}, true, "", "real"},
    {"a link to nothing yet", {{"link", "real"}}, false, "", "real"},
    {"links in a chain, one of them relative to its own folder",
     {{"link", "sub/link"}, {"sub/link", "../real"}},
     false,
     "",
     "real"},
    {"a link into a missing folder", {{"link", "missing/real"}}, false, "No such file or directory", ""},
    {"links in a loop", {{"link", "loop"}, {"loop", "link"}}, false, "Too many levels of symbolic links", ""},
};

} // namespace

// A link is written through to the file it names, which is made where it does
// not exist yet; the links themselves stay links.
TEST(ReplacingFile, ALinkIsWrittenThroughToTheFileItNames) {
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        fs::create_directory(dir.path() / "sub");
        if (c.namedFileExists) std::ofstream(dir.path() / "real") << "old";
        for (const auto& [name, named] : c.links)
            fs::create_symlink(named, dir.path() / name);
        const std::string target = dir.file(c.links.front().first);

        EXPECT_EQ(platform::ReplacingFile::whyNotReplaceable(target), c.reason);
        EXPECT_EQ(platform::ReplacingFile::writeWhole(target, "new", 3), c.reason);
        for (const auto& [name, named] : c.links) {
            const fs::path link = dir.path() / name;
            EXPECT_TRUE(fs::is_symlink(link) && fs::read_symlink(link) == named) << name;
        }
        if (*c.written) {
            EXPECT_EQ(contentOf(dir.path() / c.written), "new");
        }
        // The links, the folder sub, and the file they name where there is one.
        const std::size_t files = c.links.size() + 1 + (c.namedFileExists || *c.written ? 1 : 0);
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(dir.path()),
                                                         fs::recursive_directory_iterator())),
                  files);
    }
}

// Root passes every access check; a file with no write bit for anyone is
// read-only for root too.
TEST(ReplacingFile, AFileWithNoWriteBitIsReadOnlyForEveryone) {
    for (const mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        testing_support::TempDir dir;
        const fs::path target = dir.path() / "settings";
        std::ofstream(target) << "old";
        ::chmod(target.c_str(), mode);
        EXPECT_EQ(platform::ReplacingFile::whyNotReplaceable(target.string()), "Permission denied");
        EXPECT_EQ(platform::ReplacingFile::writeWhole(target.string(), "new", 3), "Permission denied");
        platform::ReplacingFile file(target.string());
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_EQ(contentOf(target), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

namespace {

// Who owns a case's file: the user who writes it, another user, or another user
// who shares it with the writer's group.
enum class Owner { Writer, Other, SharedGroup };

struct RuleCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode; // 0: no file
    Owner owner;
    // What the writer sees: the check before any work and the write's reason
    // ("" when replaced), the content afterwards ("" for no file), and how it
    // was replaced ("renamed", "in place", or "-" when it was not).
    const char* reason;
    const char* content;
    const char* how;
};

const RuleCase ruleCases[] = {
    {"writable folder, own file", 0777, 0666, Owner::Writer, "", "new", "renamed"},
    {"writable folder, a file shared with the group", 0777, 0664, Owner::SharedGroup, "", "new", "in place"},
    {"writable folder, another user's file open to all", 0777, 0666, Owner::Other, "", "new", "in place"},
    {"writable folder, own read-only file", 0777, 0444, Owner::Writer, "Permission denied", "old", "-"},
    {"writable folder, another user's file", 0777, 0644, Owner::Other, "Permission denied", "old", "-"},
    {"writable folder, no file", 0777, 0, Owner::Writer, "", "new", "renamed"},
    {"read-only folder, own file", 0555, 0666, Owner::Writer, "", "new", "in place"},
    {"read-only folder, own read-only file", 0555, 0444, Owner::Writer, "Permission denied", "old", "-"},
    {"read-only folder, no file", 0555, 0, Owner::Writer, "Permission denied", "", "-"},
    {"sticky folder, another user's file open to all", 01777, 0666, Owner::Other, "", "new", "in place"},
    {"sticky folder, own file", 01777, 0644, Owner::Writer, "", "new", "renamed"},
    {"sticky folder, no file", 01777, 0, Owner::Writer, "", "new", "renamed"},
};

// The writer: the other user when the tests run as root, else the tests' own.
uid_t writerUser() { return testing_support::runningAsRoot() ? testing_support::otherUserId : ::geteuid(); }
gid_t writerGroup() { return testing_support::runningAsRoot() ? testing_support::otherGroupId : ::getegid(); }

std::string ownerText(uid_t user, gid_t group) {
    return std::to_string(user) + ":" + std::to_string(group);
}

// Gives the file its case's owner and group; false where the tests may not.
bool own(const fs::path& file, Owner owner) {
    const uid_t user = owner == Owner::Writer ? writerUser() : 0;
    const gid_t group = owner == Owner::Other ? 0 : writerGroup();
    return ::chown(file.c_str(), user, group) == 0;
}

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << std::oct << (mode & 0777);
    return text.str();
}

// Replaces the target with the content whole, or through the object's stream.
std::string replace(const fs::path& target, const std::string& content, bool throughStream) {
    if (!throughStream)
        return platform::ReplacingFile::writeWhole(target.string(), content.data(), content.size());
    platform::ReplacingFile file(target.string());
    if (file.stream()) std::fwrite(content.data(), 1, content.size(), file.stream());
    return file.stream() && file.commit() ? std::string() : file.reason();
}

// Run as the writer: "check|reason|content|how|mode|owner|entries of the folder",
// the content "old" or "new" as it is one of those, "" for no file.
std::string replaceAndLook(const fs::path& folder, const fs::path& target, const std::string& old,
                           const std::string& fresh, bool throughStream = false) {
    struct stat before {};
    const bool existed = ::stat(target.c_str(), &before) == 0;
    const std::string check = platform::ReplacingFile::whyNotReplaceable(target.string());
    const std::string reason = replace(target, fresh, throughStream);
    struct stat after {};
    const bool exists = ::stat(target.c_str(), &after) == 0;
    const std::string content = contentOf(target);
    const char* seen = !exists ? "" : content == old ? "old" : content == fresh ? "new" : "damaged";
    const char* how = !reason.empty()                            ? "-"
                      : existed && after.st_ino == before.st_ino ? "in place"
                                                                 : "renamed";
    const auto entries = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    return check + "|" + reason + "|" + seen + "|" + how + "|" + (exists ? octal(after.st_mode) : "-") + "|" +
           (exists ? ownerText(after.st_uid, after.st_gid) : "-") + "|" + std::to_string(entries);
}

mode_t processUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// File modes must count: as root the cases run as another user. A replaced file
// keeps its mode, owner and group, written in place where a renamed one could not.
TEST(ReplacingFile, TheRuleByFolderAndFile) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    std::vector<std::string> notMade;
    for (const RuleCase& c : ruleCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        if (c.fileMode) std::ofstream(target) << "old";
        testing_support::shareWithOtherUser(dir.path());
        if (c.fileMode && !own(target, c.owner)) {
            notMade.push_back(c.name); // another user's file takes root to make
            continue;
        }
        if (c.fileMode) ::chmod(target.c_str(), c.fileMode);
        ::chmod(folder.c_str(), c.folderMode);

        const std::optional<std::string> seen =
            testing_support::asOtherUser([&] { return replaceAndLook(folder, target, "old", "new"); });
        ::chmod(folder.c_str(), 0777);
        if (!seen) GTEST_SKIP() << "could not switch to the other user";

        // A new file gets what a plainly created file gets.
        const bool exists = *c.content != '\0';
        const mode_t mode = c.fileMode ? c.fileMode : 0666 & ~processUmask();
        const uid_t user = c.fileMode && c.owner != Owner::Writer ? 0 : writerUser();
        const gid_t group = c.fileMode && c.owner == Owner::Other ? 0 : writerGroup();
        EXPECT_EQ(*seen, std::string(c.reason) + "|" + c.reason + "|" + c.content + "|" + c.how + "|" +
                             (exists ? octal(mode) : "-") + "|" +
                             (exists ? ownerText(user, group) : "-") + "|" + (exists ? "1" : "0"));
    }
    if (!notMade.empty()) GTEST_SKIP() << notMade.size() << " cases need root to make another user's file";
}

// A full disk, or a file size limit where no small disk can be mounted: the
// write fails with the system's reason and the old file is as it was, in place
// as well as by rename, written whole or through the stream. The content is
// larger than a stream's buffer.
TEST(ReplacingFile, AFullDiskFailsWithItsReasonAndKeepsTheOldFile) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    const std::string old = std::string(20000, 'o') + "user's own";
    const std::string fresh(40000, 'n');
    for (const auto& [how, folderMode, throughStream] :
         {std::tuple{"by rename, whole", 0777, false}, std::tuple{"by rename, through the stream", 0777, true},
          std::tuple{"in place, whole", 0555, false}, std::tuple{"in place, through the stream", 0555, true}}) {
        SCOPED_TRACE(how);
        testing_support::TempDir dir;
        const testing_support::FullDisk disk(dir.path() / "disk", 8192);
        const fs::path folder = disk.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        std::ofstream(target, std::ios::binary) << old;
        testing_support::shareWithOtherUser(dir.path());
        ASSERT_TRUE(own(target, Owner::Writer));
        ::chmod(target.c_str(), 0666);
        ::chmod(folder.c_str(), static_cast<mode_t>(folderMode));
        ASSERT_TRUE(disk.fill());

        const std::optional<std::string> seen = testing_support::asOtherUser([&] {
            const testing_support::FullDisk::Limit limit(disk);
            return replaceAndLook(folder, target, old, fresh, throughStream);
        });
        ::chmod(folder.c_str(), 0777);
        if (!seen) GTEST_SKIP() << "could not switch to the other user";
        const std::string owner = ownerText(writerUser(), writerGroup());
        EXPECT_EQ(*seen, std::string("|") + disk.reason() + "|old|-|666|" + owner + "|1");
        EXPECT_TRUE(contentOf(target) == old) << "the old file is no longer as it was";
    }
}

namespace {

// A system call that fails with an error from the moment it is refused.
struct Refusal {
    std::vector<long> calls;
    int error;
};

Refusal renames(int error) {
    std::vector<long> calls{SYS_renameat, SYS_renameat2};
#ifdef SYS_rename
    calls.push_back(SYS_rename);
#endif
    return {calls, error};
}

// Run in a child: from here on the calls fail as refused, as a security module
// or a file system could make them; then the write, its reason in brackets on
// standard error.
[[noreturn]] void writeWithCallsRefused(const std::string& target, const std::vector<Refusal>& refusals,
                                        const std::string& content = "new") {
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const Refusal& refusal : refusals) {
        for (const long call : refusal.calls) {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
            const auto error = static_cast<std::uint32_t>(refusal.error);
            program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error));
        }
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        std::_Exit(2);
    std::fprintf(stderr, "[%s]",
                 platform::ReplacingFile::writeWhole(target, content.data(), content.size()).c_str());
    std::_Exit(0);
}

} // namespace

// A refusal the check could not foresee: where the temporary cannot take the
// file's place, owner, group, extended attributes or mode, a file the user may
// write is written in place, once its space is reserved (where the file system
// cannot reserve any, growth first); any other failure
// leaves the file as it was. The file's extended attribute stays either way.
TEST(ReplacingFile, ARefusalWithoutWarningIsWrittenInPlace) {
    const struct {
        const char* name;
        std::vector<Refusal> refusals;
        const char* reason;
        const char* content;
    } cases[] = {
        {"rename not permitted", {renames(EPERM)}, "", "new"},
        {"rename denied", {renames(EACCES)}, "", "new"},
        {"owner and group not permitted", {{{SYS_fchown}, EPERM}}, "", "new"},
        {"extended attributes not permitted", {{{SYS_fsetxattr}, EPERM}}, "", "new"},
        {"mode not permitted", {{{SYS_fchmod}, EPERM}}, "", "new"},
        {"rename across file systems", {renames(EXDEV)}, "Invalid cross-device link", "old"},
        {"no space can be reserved, the disk has room", {renames(EPERM), {{SYS_fallocate}, EOPNOTSUPP}}, "", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path target = dir.path() / "settings";
        std::ofstream(target) << "old";
        if (::setxattr(target.c_str(), "user.station", "line 3", 6, 0) != 0)
            GTEST_SKIP() << "no extended attributes in the temporary folder";
        // Only root can make another user's file, whose owner the temporary must take.
        if (testing_support::runningAsRoot())
            ::chown(target.c_str(), testing_support::otherUserId, testing_support::otherGroupId);
        else if (c.refusals.front().calls.front() == SYS_fchown)
            continue;
        struct stat before {};
        ::stat(target.c_str(), &before);
        EXPECT_EXIT(writeWithCallsRefused(target.string(), c.refusals), testing::ExitedWithCode(0),
                    std::string("\\[") + c.reason + "\\]");
        struct stat after {};
        ::stat(target.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(ownerText(after.st_uid, after.st_gid), ownerText(before.st_uid, before.st_gid));
        EXPECT_EQ(contentOf(target), c.content);
        EXPECT_EQ(attributeOf(target, "user.station"), "line 3");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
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

namespace {

// Every entry under a folder, with what it is: a file's content, a link's
// target, or a folder.
std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        entries.push_back(entry.is_symlink()     ? name + " -> " + fs::read_symlink(entry.path()).string()
                          : entry.is_directory() ? name + "/"
                                                 : name + ": " + contentOf(entry.path()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

// A name whose last part is "/" or ".", given or in a link the name leads
// through, names a folder: the check, the write whole and the write through the
// stream refuse it with the system's reason, and nothing is made or changed.
TEST(ReplacingFile, ANameEndingAsAFolderIsNoFileToWrite) {
    const struct {
        const char* target;
        // The links made in the folder, name and what it names.
        std::vector<std::pair<const char*, const char*>> links;
        const char* reason;
    } cases[] = {
        {"file/.", {}, "Not a directory"},
        {"file/", {}, "Not a directory"},
        {"file/./", {}, "Not a directory"},
        {"dir/.", {}, "Is a directory"},
        {"newdir/", {}, "Is a directory"},
        {"newdir/.", {}, "No such file or directory"},
        {"link", {{"link", "file/"}}, "Not a directory"},
        {"link", {{"link", "file/."}}, "Not a directory"},
        {"link", {{"link", "newdir/"}}, "Is a directory"},
        {"link", {{"link", "dir/"}}, "Is a directory"},
        {"link/.", {{"link", "file"}}, "Not a directory"},
        {"link", {{"link", "hop"}, {"hop", "file/"}}, "Not a directory"},
        {"dir/link", {{"dir/link", "../file/"}}, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.links.empty() ? "" : " -> " + std::string(c.links.back().second)));
        testing_support::TempDir dir;
        std::ofstream(dir.path() / "file") << "old";
        fs::create_directory(dir.path() / "dir");
        for (const auto& [name, named] : c.links)
            fs::create_symlink(named, dir.path() / name);
        const std::vector<std::string> before = treeOf(dir.path());
        const fs::path target = dir.path() / c.target;

        EXPECT_EQ(platform::ReplacingFile::whyNotReplaceable(target.string()), c.reason);
        EXPECT_EQ(replace(target, "new", false), c.reason);
        EXPECT_EQ(replace(target, "new", true), c.reason);
        EXPECT_EQ(treeOf(dir.path()), before);
    }
}

namespace {

// Makes the target one that must be written in place: another user's file in
// their sticky folder, where the tests are root; else a folder the tests may
// not write.
void forceInPlace(const fs::path& folder, const fs::path& target) {
    if (testing_support::runningAsRoot()) {
        ::chown(target.c_str(), testing_support::otherUserId, testing_support::otherGroupId);
        ::chown(folder.c_str(), testing_support::otherUserId, testing_support::otherGroupId);
        ::chmod(target.c_str(), 0666);
        ::chmod(folder.c_str(), 01777);
    } else {
        ::chmod(folder.c_str(), 0555);
    }
}

// Run in a child: a file size limit of limit bytes with SIGXFSZ at its default,
// which ends a process that writes past the limit; then the write, its reason
// in brackets on standard error.
[[noreturn]] void writeUnderSizeLimit(const std::string& target, const std::string& content, rlim_t limit) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) std::_Exit(2);
    std::fprintf(stderr, "[%s]", platform::ReplacingFile::writeWhole(target, content.data(), content.size()).c_str());
    std::_Exit(0);
}

} // namespace

// Under a file size limit, content larger than the limit is refused with "File
// too large" before a byte of it is written, by rename and in place alike, so
// the signal that would end the process never comes: the old file stays as it
// was and no temporary is left. Content within the limit replaces even a file
// already beyond it.
TEST(ReplacingFile, ASizeLimitRefusesLargerContentBeforeAnyWrite) {
    constexpr rlim_t limit = 1024;
    for (const auto& [how, inPlace, oldSize, freshSize, reason] :
         {std::tuple{"by rename, content over the limit", false, 100, 3000, "File too large"},
          std::tuple{"in place, content over the limit", true, 100, 3000, "File too large"},
          std::tuple{"by rename, over a file beyond the limit", false, 3000, 100, ""},
          std::tuple{"in place, over a file beyond the limit", true, 3000, 100, ""}}) {
        SCOPED_TRACE(how);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        const std::string old(static_cast<std::size_t>(oldSize), 'o');
        const std::string fresh(static_cast<std::size_t>(freshSize), 'n');
        std::ofstream(target, std::ios::binary) << old;
        if (inPlace) forceInPlace(folder, target);
        struct stat before {};
        ::stat(target.c_str(), &before);

        EXPECT_EXIT(writeUnderSizeLimit(target.string(), fresh, limit), testing::ExitedWithCode(0),
                    std::string("\\[") + reason + "\\]");
        ::chmod(folder.c_str(), 0777);
        EXPECT_TRUE(contentOf(target) == (*reason ? old : fresh));
        struct stat after {};
        ::stat(target.c_str(), &after);
        if (inPlace) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A failure the system tells only when the file is synced, as NFS does: the
// old bytes come back over the new ones, the growth is cut back, and the file
// is as it was, written in place.
TEST(ReplacingFile, AFailureToldAtTheSyncPutsTheOldBytesBack) {
    for (const auto& [how, oldSize, freshSize] :
         {std::tuple{"shorter content", 3000, 100}, std::tuple{"content as long", 3000, 3000},
          std::tuple{"longer content", 100, 3000}}) {
        SCOPED_TRACE(how);
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        std::string old(static_cast<std::size_t>(oldSize), 'o');
        old.back() = 'x';
        std::ofstream(target, std::ios::binary) << old;
        forceInPlace(folder, target);
        struct stat before {};
        ::stat(target.c_str(), &before);

        EXPECT_EXIT(writeWithCallsRefused(target.string(), {{{SYS_fsync, SYS_fdatasync}, EIO}},
                                          std::string(static_cast<std::size_t>(freshSize), 'n')),
                    testing::ExitedWithCode(0), "\\[Input/output error\\]");
        ::chmod(folder.c_str(), 0777);
        EXPECT_TRUE(contentOf(target) == old) << "the old file is no longer as it was";
        struct stat after {};
        ::stat(target.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A file system that cannot reserve space (ext2, vfat, NFSv3), seen here on a
// small disk whose reservations are refused: an in-place write goes through
// where the free space holds the content; where it does not, the growth fails
// and is cut back, and the old file stays as it was (ReplacingFileNoReservationTest
// counts the blocks on a real ext2).
TEST(ReplacingFile, WithoutReservationTheFreeSpaceMustHoldTheContent) {
    const std::string old(8000, 'o');
    for (const auto& [how, size, reason] :
         {std::tuple{"more than the free space", 40000, "No space left on device"},
          std::tuple{"within the free space", 12000, ""}}) {
        SCOPED_TRACE(how);
        testing_support::TempDir dir;
        const testing_support::FullDisk disk(dir.path() / "disk", 16384);
        if (!disk.ownFileSystem()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
        const fs::path folder = disk.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        std::ofstream(target, std::ios::binary) << old;
        forceInPlace(folder, target);
        ASSERT_TRUE(disk.fill());
        const std::string fresh(static_cast<std::size_t>(size), 'n');

        EXPECT_EXIT(writeWithCallsRefused(target.string(), {{{SYS_fallocate}, EOPNOTSUPP}}, fresh),
                    testing::ExitedWithCode(0), std::string("\\[") + reason + "\\]");
        EXPECT_TRUE(contentOf(target) == (*reason ? old : fresh)) << "the old file is no longer as it was";
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}
