// Writing in place on a file system that cannot reserve space (ext2, ext3
// without extents, NFSv3): a real ext2 of the test's own, its free space counted
// to the block, written by an operator who may write the file but not its folder.
#include "platform/ReplacingFile.h"
#include "platform/tests/Ext2Disk.h"
#include "platform/tests/OtherUser.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t KiB = 1024;
constexpr const char* full = "No space left on device";

struct NoReservationCase {
    const char* name;
    unsigned blockSize;
    std::size_t oldSize;
    // Where the old file has a hole, which reads as zeros but holds no block:
    // its first byte and the first past it.
    std::size_t holeFrom;
    std::size_t holeTo;
    std::size_t freshSize;
    unsigned long freeBlocks;
    const char* reason; // "" when written
    // The old file's mode: one the operator may write but not read cannot
    // have its old bytes read beforehand.
    mode_t mode = 0666;
};

// The exact counts: 300 KiB takes 300 data blocks of 1 KiB and 3 index blocks
// (one for the single indirect range, two for the double), and 75 of 4 KiB and
// one index block; the old 20 bytes hold one data block.
const NoReservationCase noReservationCases[] = {
    {"1 KiB blocks, old file a little smaller, disk full", 1024, 255 * KiB, 0, 0, 256 * KiB, 0, full},
    {"1 KiB blocks, old file much smaller, room for the data but not its index blocks", 1024, 20, 0, 0, 300 * KiB,
     301, full},
    {"1 KiB blocks, old file much smaller, room to the last index block", 1024, 20, 0, 0, 300 * KiB, 302, ""},
    {"1 KiB blocks, old file larger, disk full", 1024, 300 * KiB, 0, 0, 256 * KiB, 0, ""},
    {"1 KiB blocks, old file larger but with a hole, disk full", 1024, 300 * KiB, 100 * KiB, 200 * KiB, 256 * KiB, 0,
     full},
    {"1 KiB blocks, room", 1024, 255 * KiB, 0, 0, 256 * KiB, 1000, ""},
    {"1 KiB blocks, old file a little smaller and not readable, disk full", 1024, 255 * KiB, 0, 0, 256 * KiB, 0, full,
     0222},
    {"4 KiB blocks, old file a little smaller, disk full", 4096, 100 * KiB, 0, 0, 104 * KiB, 0, full},
    {"4 KiB blocks, old file much smaller, room for the data but not its index block", 4096, 20, 0, 0, 300 * KiB, 74,
     full},
    {"4 KiB blocks, old file much smaller, room to the last index block", 4096, 20, 0, 0, 300 * KiB, 75, ""},
    {"4 KiB blocks, old file larger, disk full", 4096, 300 * KiB, 0, 0, 256 * KiB, 0, ""},
    {"4 KiB blocks, old file larger but with a hole, disk full", 4096, 300 * KiB, 100 * KiB, 200 * KiB, 256 * KiB, 0,
     full},
    {"4 KiB blocks, old file larger with a hole and not readable, disk full", 4096, 300 * KiB, 100 * KiB, 200 * KiB,
     256 * KiB, 0, full, 0222},
    {"4 KiB blocks, room", 4096, 100 * KiB, 0, 0, 104 * KiB, 200, ""},
    {"4 KiB blocks, old file much smaller and not readable, one block short", 4096, 20, 0, 0, 300 * KiB, 74, full,
     0222},
};

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ from one place to the next, so that any old byte overwritten shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// The old file, its hole left unwritten.
bool writeOld(const fs::path& path, const std::string& old, std::size_t holeFrom, std::size_t holeTo) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const auto put = [&](std::size_t from, std::size_t to) {
        return ::pwrite(fd, old.data() + from, to - from, static_cast<off_t>(from)) == static_cast<ssize_t>(to - from);
    };
    const bool written = put(0, holeFrom) && put(holeTo, old.size());
    return ::close(fd) == 0 && written;
}

std::string changedBytes(const std::string& seen, const std::string& old) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < std::min(seen.size(), old.size()); ++i)
        changed += seen[i] != old[i];
    return std::to_string(changed) + " of " + std::to_string(old.size()) + " old bytes changed, " +
           std::to_string(seen.size()) + " bytes now";
}

} // namespace

// Whatever the free space, the block size and the old file's size, the write is
// whole or the old file is byte for byte as it was, with the system's reason:
// every new block the content takes, for its growth or in the old file's holes,
// is taken before an old byte changes, readable file or not.
TEST(ReplacingFile, WithoutReservationAWriteInPlaceIsWholeOrNothing) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    for (const NoReservationCase& c : noReservationCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const testing_support::Ext2Disk disk(dir.path(), c.blockSize);
        if (!disk.whyNone().empty()) GTEST_SKIP() << disk.whyNone();
        const fs::path folder = disk.path() / "folder";
        const fs::path target = folder / "settings";
        fs::create_directories(folder);
        std::string old = patterned(c.oldSize);
        old.replace(c.holeFrom, c.holeTo - c.holeFrom, c.holeTo - c.holeFrom, '\0');
        ASSERT_TRUE(writeOld(target, old, c.holeFrom, c.holeTo));
        testing_support::shareWithOtherUser(dir.path());
        const uid_t writer = testing_support::runningAsRoot() ? testing_support::otherUserId : ::geteuid();
        ASSERT_EQ(::chown(target.c_str(), writer, static_cast<gid_t>(-1)), 0);
        ::chmod(target.c_str(), c.mode);
        ::chmod(folder.c_str(), 0555);
        ASSERT_TRUE(disk.fill(c.freeBlocks)) << disk.freeBlocks() << " blocks free";
        struct stat before {};
        ::stat(target.c_str(), &before);
        const std::string fresh(c.freshSize, 'n');

        const std::optional<std::string> reason = testing_support::asOtherUser(
            [&] { return platform::ReplacingFile::writeWhole(target.string(), fresh.data(), fresh.size()); });
        ::chmod(folder.c_str(), 0777);
        if (!reason) GTEST_SKIP() << "could not switch to the other user";
        EXPECT_EQ(*reason, c.reason);
        const std::string seen = contentOf(target);
        EXPECT_TRUE(seen == (*c.reason ? old : fresh)) << changedBytes(seen, old);
        struct stat after {};
        ::stat(target.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}
