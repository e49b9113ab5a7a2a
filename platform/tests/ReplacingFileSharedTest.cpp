// The rule for replaced files on a station other users share: what another
// user could read or redirect, special files, ACLs and names as long as a
// folder allows.
#include "platform/ReplacingFile.h"
#include "platform/StaleFile.h"
#include "platform/tests/AccessAcl.h"
#include "platform/tests/CallWatch.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entriesOf(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << std::oct << (mode & 07777);
    return text.str();
}

// The check, the write whole and the write through the object's stream, each
// on a fresh look at the target: their reasons, "|"-joined.
std::string reasonsOf(const fs::path& target) {
    const std::string check = platform::ReplacingFile::whyNotReplaceable(target.string());
    const std::string whole = platform::ReplacingFile::writeWhole(target.string(), "new", 3);
    platform::ReplacingFile file(target.string());
    if (file.stream()) std::fputs("new", file.stream());
    const std::string streamed = file.stream() && file.commit() ? std::string() : file.reason();
    return check + "|" + whole + "|" + streamed;
}

std::string sameThrice(const std::string& reason) {
    return reason + "|" + reason + "|" + reason;
}

bool setAttribute(const fs::path& path, const char* name, const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

struct Look {
    struct stat info {};
    std::map<std::string, std::string> attributes;
};

Look lookAt(const fs::path& path) {
    Look look;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return look;
    ::fstat(fd, &look.info);
    look.attributes = testing_support::attributesOf(fd);
    ::close(fd);
    return look;
}

std::string describe(const struct stat& info, const std::map<std::string, std::string>& attributes) {
    std::string text = octal(info.st_mode) + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
    for (const auto& [name, value] : attributes)
        text += " " + name + "(" + std::to_string(value.size()) + " bytes)";
    return text;
}

bool writesContent(long call) {
    return call == SYS_write || call == SYS_pwrite64 || call == SYS_writev || call == SYS_pwritev ||
           call == SYS_pwritev2;
}

struct PrivacyCase {
    const char* name;
    mode_t mode; // the target's; 0: no target yet
    bool othersFile;
    // An ACL granting the other user: on the target, or for a new file as the
    // folder's default.
    bool acl;
};

const PrivacyCase privacyCases[] = {
    {"a 0600 target", 0600, false, false},
    {"a 0640 target with an ACL for another user", 0640, false, true},
    {"another user's 0644 target", 0644, true, false},
    {"another user's 0600 target with an ACL", 0600, true, true},
    {"a new file", 0, false, false},
    {"a new file in a folder with a default ACL", 0, false, true},
};

} // namespace

// Another user who opens the temporary the moment it exists must find nothing
// the target would not grant them: it is created with no group or other bits,
// and has the target's owner, group, extended attributes (the ACL among them)
// and mode, or a new file's plain mode, before the first byte of content. The
// file in the target's place keeps them all. Seen deterministically: the
// writing thread is held at every call on a file of the folder while the test
// looks at the file.
TEST(ReplacingFile, TheTemporaryGrantsNothingTheTargetDoesNot) {
    for (const PrivacyCase& c : privacyCases) {
        SCOPED_TRACE(c.name);
        if (c.othersFile && !testing_support::runningAsRoot()) continue; // another user's file takes root
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        const fs::path plain = dir.path() / "plain"; // where a file is made plainly, to compare
        fs::create_directories(folder);
        fs::create_directories(plain);
        const fs::path target = folder / "settings";
        const std::string acl = testing_support::aclGrantingTheOtherUser();
        if (c.mode) {
            std::ofstream(target) << "old";
            if (c.othersFile) {
                ASSERT_EQ(::chown(target.c_str(), testing_support::otherUserId, testing_support::otherGroupId), 0);
            }
            ::chmod(target.c_str(), c.mode);
            if (!setAttribute(target, "user.station", "line 3") ||
                (c.acl && !setAttribute(target, "system.posix_acl_access", acl)))
                GTEST_SKIP() << "no ACLs or extended attributes in the temporary folder";
        } else if (c.acl && (!setAttribute(folder, "system.posix_acl_default", acl) ||
                             !setAttribute(plain, "system.posix_acl_default", acl))) {
            GTEST_SKIP() << "no default ACLs in the temporary folder";
        }
        Look expected = lookAt(target);
        if (!c.mode) {
            const fs::path reference = plain / "settings";
            const int fd = ::open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
            expected = lookAt(reference);
        }

        std::string reason = "not written";
        std::vector<testing_support::SeenFile> seen;
        std::string why;
        const bool watched = testing_support::watchCalls(
            {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_fchown, SYS_fchmod,
             SYS_fsetxattr, SYS_fremovexattr, SYS_fallocate, SYS_ftruncate, SYS_fsync, SYS_close},
            folder, [&] { reason = platform::ReplacingFile::writeWhole(target.string(), "new", 3); }, seen, why);
        if (!watched) GTEST_SKIP() << why;
        EXPECT_EQ(reason, "");

        // The temporary: every file seen but the target itself.
        std::erase_if(seen, [&](const testing_support::SeenFile& file) {
            return c.mode && file.info.st_ino == expected.info.st_ino;
        });
        ASSERT_FALSE(seen.empty()) << "no temporary was seen";
        EXPECT_EQ(octal(seen.front().info.st_mode & 077), "0") << "created for others to open";
        const auto firstWrite = std::find_if(seen.begin(), seen.end(), [](const testing_support::SeenFile& file) {
            return writesContent(file.call);
        });
        ASSERT_NE(firstWrite, seen.end()) << "no content was seen written";
        EXPECT_EQ(describe(firstWrite->info, firstWrite->attributes), describe(expected.info, expected.attributes));
        const Look written = lookAt(target);
        EXPECT_EQ(describe(written.info, written.attributes), describe(expected.info, expected.attributes));
        EXPECT_EQ(written.attributes, expected.attributes);
        EXPECT_EQ(textOf(target), "new");
        EXPECT_EQ(entriesOf(folder), 1u);
    }
}

namespace {

struct SharedLinkCase {
    const char* name;
    mode_t folderMode;
    bool othersFolder;
    bool othersLink;
    // The link names the folder on the path (shared/dir/settings) rather than the file.
    bool folderLink;
    const char* reason;
};

const SharedLinkCase sharedLinkCases[] = {
    {"another user's link in a sticky folder open to all", 01777, false, true, false, "Permission denied"},
    {"another user's link to a folder on the path there", 01777, false, true, true, "Permission denied"},
    {"the user's own link there", 01777, false, false, false, ""},
    {"a link of the folder's owner there", 01777, true, true, false, ""},
    {"another user's link in a folder that is not sticky", 0777, false, true, false, ""},
    {"another user's link in a sticky folder not open to all", 01775, false, true, false, ""},
};

} // namespace

// Links are followed as the system's guard for shared folders follows them, for
// root too: in a sticky folder everyone may write, another user's link could
// point a file root writes or removes at any file of root's. Such a link is
// refused, the file it names untouched; every other link is followed.
TEST(ReplacingFile, LinksInASharedStickyFolder) {
    if (!testing_support::runningAsRoot()) GTEST_SKIP() << "another user's link takes root to make";
    for (const SharedLinkCase& c : sharedLinkCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path shared = dir.path() / "shared";
        const fs::path real = dir.path() / "real";
        fs::create_directories(shared);
        fs::create_directories(real);
        std::ofstream(real / "settings") << "old";
        ::chmod((real / "settings").c_str(), 0644);
        const fs::path link = shared / (c.folderLink ? "dir" : "up.bin");
        fs::create_symlink(c.folderLink ? "../real" : "../real/settings", link);
        const fs::path target = c.folderLink ? link / "settings" : link;
        using testing_support::otherGroupId;
        using testing_support::otherUserId;
        if (c.othersLink) {
            ASSERT_EQ(::lchown(link.c_str(), otherUserId, otherGroupId), 0);
        }
        if (c.othersFolder) {
            ASSERT_EQ(::chown(shared.c_str(), otherUserId, otherGroupId), 0);
        }
        ::chmod(shared.c_str(), c.folderMode);

        EXPECT_EQ(reasonsOf(target), sameThrice(c.reason));
        EXPECT_EQ(textOf(real / "settings"), *c.reason ? "old" : "new");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entriesOf(shared), 1u);
        EXPECT_EQ(entriesOf(real), 1u);
        // The stale file's emptying follows the same links.
        EXPECT_EQ(platform::clearStaleFile(target.string()), c.reason);
        EXPECT_EQ(textOf(real / "settings"), *c.reason ? "old" : "");
    }
}

namespace {

enum class Node { Fifo, Device, Socket };

// Makes a node of the kind at path: false where the tests may not.
bool makeNode(Node kind, const fs::path& path) {
    switch (kind) {
    case Node::Fifo:
        return ::mkfifo(path.c_str(), 0666) == 0;
    case Node::Device: // the null device, a node of the test's own
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Node::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.native().size() >= sizeof address.sun_path) return false;
        std::copy(path.native().begin(), path.native().end(), address.sun_path);
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    }
    return false;
}

mode_t typeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

} // namespace

// A FIFO, a device or a socket in the target's place, named directly or through
// a link, is never replaced, opened or removed: each is refused with the reason
// the rule for read files gives, before any work, and stays what it was.
TEST(ReplacingFile, ASpecialFileIsNeverReplaced) {
    const struct {
        const char* name;
        Node kind;
        bool throughLink;
        const char* reason;
    } cases[] = {
        {"a FIFO", Node::Fifo, false, "a FIFO, not a regular file"},
        {"a link to a FIFO", Node::Fifo, true, "a FIFO, not a regular file"},
        {"a device", Node::Device, false, "a device, not a regular file"},
        {"a link to a device", Node::Device, true, "a device, not a regular file"},
        {"a socket", Node::Socket, false, "a socket, not a regular file"},
        {"a link to a socket", Node::Socket, true, "a socket, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path target = dir.path() / "settings";
        fs::path node = c.throughLink ? dir.path() / "node" : target;
        if (!makeNode(c.kind, node)) {
            // Without root, the system's null device stands in for a device of the test's own.
            if (c.kind != Node::Device || !c.throughLink) continue;
            node = "/dev/null";
        }
        if (c.throughLink) fs::create_symlink(node, target);
        const mode_t type = typeOf(node);
        ASSERT_NE(type, 0u);

        EXPECT_EQ(reasonsOf(target), sameThrice(c.reason));
        EXPECT_EQ(platform::clearStaleFile(target.string()), c.reason);
        EXPECT_EQ(typeOf(node), type);
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
        EXPECT_EQ(entriesOf(dir.path()), node.parent_path() == dir.path() && c.throughLink ? 2u : 1u);
    }
}

// The temporary's name is short and its own, so a target whose name is as
// long as the folder allows is replaced like any other, and the check before
// the work says so; a name past the limit is refused by both alike.
TEST(ReplacingFile, ANameAsLongAsTheFolderAllows) {
    for (const auto& [length, exists, reason] :
         {std::tuple{250, true, ""}, std::tuple{255, true, ""}, std::tuple{255, false, ""},
          std::tuple{256, false, "File name too long"}}) {
        SCOPED_TRACE(std::to_string(length) + (exists ? " bytes, an existing file" : " bytes, a new file"));
        testing_support::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        fs::create_directories(folder);
        const fs::path target = folder / (std::string(static_cast<std::size_t>(length) - 4, 'n') + ".bin");
        // A second name for the old file, which a write in place would change.
        const fs::path old = dir.path() / "old";
        if (exists) {
            std::ofstream(target) << "old";
            fs::create_hard_link(target, old);
        }

        EXPECT_EQ(reasonsOf(target), sameThrice(reason));
        EXPECT_EQ(entriesOf(folder), *reason ? 0u : 1u);
        if (!*reason) {
            EXPECT_EQ(textOf(target), "new");
        }
        if (exists) {
            EXPECT_EQ(textOf(old), "old") << "not replaced through a temporary";
        }
    }
}
