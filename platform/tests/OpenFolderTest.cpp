/*
 * Checks listing a folder and opening its sub-folders relative to it, against real entries in a
 * temporary folder. Each listed item says what it leads to and, separately, whether it is a link;
 * opening a sub-folder takes a flag that decides whether a link may be followed. Failures show as
 * a folder that is not open, not as an exception.
 */
#include "platform/OpenFolder.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(OpenFolder, ReadTellsFoldersRegularFilesAndLinks) {
    testing_support::TempDir dir;
    const fs::path top = dir.path();
    fs::create_directory(top / "sub");
    std::ofstream(top / "file") << "x";
    fs::create_directory_symlink(top / "sub", top / "to-sub");
    fs::create_symlink(top / "file", top / "to-file");
    fs::create_symlink(top / "gone", top / "dangling");
    // Neither a folder nor a regular file, and not a link either, so all three flags must be
    // false.
    ASSERT_EQ(::mkfifo((top / "fifo").c_str(), 0600), 0);

    struct Kind {
        bool folder, regular, link;
        bool operator==(const Kind&) const = default;
    };
    std::map<std::string, Kind> read;
    for (const platform::FolderItem& item : platform::OpenFolder::open(top.string()).read())
        read[item.name] = {item.folder, item.regular, item.link};
    // For a link, folder and regular describe its target: to-sub is a folder and a link at once.
    // The dangling link has no target and keeps only the link flag.
    const std::map<std::string, Kind> expected{
        {"sub", {true, false, false}},      {"file", {false, true, false}},
        {"to-sub", {true, false, true}},    {"to-file", {false, true, true}},
        {"dangling", {false, false, true}}, {"fifo", {false, false, false}},
    };
    EXPECT_EQ(read, expected);
}

TEST(OpenFolder, SubFoldersOpenFromTheFolderAndKnowWhoTheyAre) {
    testing_support::TempDir dir;
    const fs::path top = dir.path();
    fs::create_directories(top / "sub/inner");
    fs::create_directory_symlink(top / "sub", top / "to-sub");
    std::ofstream(top / "file") << "x";

    const platform::OpenFolder folder = platform::OpenFolder::open(top.string());
    ASSERT_TRUE(folder.isOpen());
    const platform::OpenFolder sub = folder.openSub("sub", false);
    ASSERT_TRUE(sub.isOpen());
    // The one entry is inner: "." and ".." are not handed out.
    EXPECT_EQ(sub.read().size(), 1u);
    EXPECT_TRUE(sub.openSub("inner", false).isOpen());

    const platform::OpenFolder throughLink = folder.openSub("to-sub", true);
    ASSERT_TRUE(throughLink.isOpen());
    // The id must come from the folder reached, not from the path, so that a walk following links
    // can recognise a folder it has already seen.
    EXPECT_EQ(throughLink.id(), sub.id()) << "one folder, whichever route";
    EXPECT_FALSE(folder.openSub("to-sub", false).isOpen()) << "a link is not followed unless asked";
    EXPECT_FALSE(folder.openSub("file", true).isOpen());
    EXPECT_FALSE(folder.openSub("missing", true).isOpen());
    EXPECT_FALSE(platform::OpenFolder::open((top / "missing").string()).isOpen());
    EXPECT_FALSE(platform::OpenFolder::open((top / "file").string()).isOpen());

    // Read twice, the folder gives its entries twice.
    EXPECT_EQ(folder.read().size(), 3u);
    EXPECT_EQ(folder.read().size(), 3u);
}
