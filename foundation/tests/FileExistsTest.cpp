/*
 * Checks in one temporary folder that the file and folder probes judge what a path leads to once
 * links are resolved: a link to a file counts as a file, a link to a folder as a folder, and a
 * path without a target as neither.
 */
#include "foundation/FileExists.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(FileExists, RegularFilesAndFoldersAfterLinks) {
    testing_support::TempDir tmp;
    const fs::path root = tmp.path();
    std::ofstream(root / "app.bin") << "x";
    fs::create_directory(root / "dir");
    fs::create_symlink(root / "app.bin", root / "file-link");
    fs::create_directory_symlink(root / "dir", root / "dir-link");
    fs::create_symlink(root / "gone", root / "dangling");
    // The two links name each other, so resolving either never reaches a target, and both probes
    // must answer false as for the dangling link.
    fs::create_symlink(root / "loop-b", root / "loop-a");
    fs::create_symlink(root / "loop-a", root / "loop-b");

    struct Case {
        const char* name;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"app.bin", true, false},  {"file-link", true, false}, {"dir", false, true},
        {"dir-link", false, true}, {"dangling", false, false}, {"loop-a", false, false},
        {"missing", false, false},
    };
    for (const Case& c : cases) {
        const KELMO::Str path = (root / c.name).string();
        EXPECT_EQ(KELMO::fileExists(path), c.file) << c.name;
        EXPECT_EQ(KELMO::directoryExists(path), c.folder) << c.name;
    }
    EXPECT_FALSE(KELMO::fileExists(""));
    EXPECT_FALSE(KELMO::directoryExists(""));
    EXPECT_FALSE(KELMO::fileExists("/dev/null")) << "a device is no file";
}
