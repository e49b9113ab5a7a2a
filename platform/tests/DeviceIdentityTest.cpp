/*
 * Checks how a path is reduced to an identity that can be compared. Links are followed to their
 * end; a device node then counts by its kind and number, a regular file by its inode. The same
 * identity can be built from the "major:minor" text the kernel writes, so a device can be matched
 * without knowing its node's path. Paths and texts that lead to nothing give an empty optional.
 */
#include "platform/DeviceIdentity.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using platform::characterDeviceNumbered;
using platform::identityOf;

TEST(DeviceIdentityTest, ANodeIsItsDeviceAFileItsInodeThroughAnyNumberOfLinks) {
    testing_support::TempDir dir;
    const fs::path d = dir.path();
    fs::create_symlink("/dev/null", d / "by-id");
    fs::create_symlink(d / "by-id", d / "by-path");
    // A relative target is resolved from the link's own folder, so the working directory does not
    // matter.
    fs::create_symlink("by-path", d / "COM5"); // relative, three links deep
    std::ofstream(d / "file").put('x');
    std::ofstream(d / "copy").put('x');
    // A hard link shares the inode, while "copy" has equal content in an inode of its own and must
    // differ.
    fs::create_hard_link(d / "file", d / "hard");
    fs::create_symlink(d / "file", d / "file-link");
    const struct {
        fs::path a;
        fs::path b;
        bool same;
    } cases[] = {
        {"/dev/null", "/dev/null", true}, {d / "by-id", "/dev/null", true},
        {d / "COM5", "/dev/null", true},  {d / "COM5", d / "by-id", true},
        {d / "COM5", "/dev/zero", false}, {"/dev/null", "/dev/zero", false},
        {d / "file", d / "hard", true},   {d / "file-link", d / "hard", true},
        {d / "file", d / "copy", false},  {d / "file-link", "/dev/null", false},
    };
    for (const auto& c : cases) {
        const auto a = identityOf(c.a);
        const auto b = identityOf(c.b);
        // Two empty optionals would compare equal, so both must hold a value before they are
        // compared.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(*a == *b, c.same) << c.a << " " << c.b;
    }
}

TEST(DeviceIdentityTest, APathThatLeadsNowhereHasNone) {
    testing_support::TempDir dir;
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    // Each of the two links points at the other, so following them never reaches a file.
    fs::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a");
    fs::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b");
    for (const char* name : {"gone", "dangling", "loop-a"})
        EXPECT_FALSE(identityOf(dir.path() / name)) << name;
}

// What the kernel's device files hold for a tty, against the nodes every machine has.
TEST(DeviceIdentityTest, KernelDeviceNumbersAsWritten) {
    // On Linux 1:3 is the null device and 1:5 the zero device.
    EXPECT_EQ(characterDeviceNumbered("1:3"), identityOf("/dev/null"));
    EXPECT_EQ(characterDeviceNumbered("1:5"), identityOf("/dev/zero"));
    // The same digits swapped: the major number comes first.
    EXPECT_NE(characterDeviceNumbered("3:1"), identityOf("/dev/null"));
    EXPECT_NE(characterDeviceNumbered("188:0"), identityOf("/dev/null"));
    // The whole text must be two plain decimal numbers around one colon. Blanks, signs, trailing
    // characters and a number too large for a device are refused.
    for (const char* text : {"", "1", "1:", ":3", "1:3x", "1-3", " 1:3", "-1:3", "+1:3", "1:3:4",
                             "99999999999:1", "tty"})
        EXPECT_FALSE(characterDeviceNumbered(text)) << '"' << text << '"';
}

// Another node of a device's number, in any folder, is that device; a block
// device of the same number is not.
TEST(DeviceIdentityTest, EveryNodeOfADeviceNumberIsThatDevice) {
    testing_support::TempDir dir;
    const fs::path charNode = dir.path() / "ttyUSB0";
    const fs::path blockNode = dir.path() / "disk";
    const fs::path nullNode = dir.path() / "null-again";
    // Making device nodes takes a privilege. Only this first attempt may skip the test: once it
    // has worked, a failure of the later ones is an error.
    if (::mknod(charNode.c_str(), S_IFCHR | 0600, makedev(188, 0)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    // Number 188:0 again, so only the kind of node sets it apart from charNode.
    ASSERT_EQ(::mknod(blockNode.c_str(), S_IFBLK | 0600, makedev(188, 0)), 0)
        << std::strerror(errno);
    ASSERT_EQ(::mknod(nullNode.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
    fs::create_symlink(charNode, dir.path() / "by-id");

    EXPECT_EQ(identityOf(dir.path() / "by-id"), characterDeviceNumbered("188:0"));
    EXPECT_EQ(identityOf(nullNode), identityOf("/dev/null"));
    EXPECT_NE(identityOf(blockNode), identityOf(charNode));
    EXPECT_NE(identityOf(blockNode), characterDeviceNumbered("188:0"));
}
