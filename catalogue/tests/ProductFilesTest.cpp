/*
 * Builds real folder trees in a temporary folder and compares the listed application files with
 * the exact set of paths expected. Most cases concern symbolic links: they must be followed, loops
 * must end, and a folder reachable by several routes must appear once, under a predictable path.
 * The version name is then derived from the path, which is why the chosen route matters.
 */
#include "catalogue/ProductFiles.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using KELMO::Str;
namespace fs = std::filesystem;

namespace {

class ProductFilesTest : public ::testing::Test {
protected:
    // Creates missing parent folders too, so a test states only the files it needs. The temporary
    // stream closes the file at the end of its statement.
    void file(const std::string& relative) {
        const fs::path path = tmp.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    Str at(const std::string& relative) const { return (tmp.path() / relative).string(); }

    testing_support::TempDir tmp;
};

} // namespace

// The near misses are another extension, a link to nothing and a folder. Capital letters in an
// extension do match.
TEST_F(ProductFilesTest, FilesAtEveryDepthAndBesideSubFolders) {
    file("P/V1/app.pxdb");
    file("P/V1/beta/app.bin");
    file("P/V1/app.pxde");
    file("P/Y.bin");
    file("P/V2/APP.BIN");
    file("P/V2/notes.txt");
    fs::create_symlink(tmp.path() / "P/gone.bin", tmp.path() / "P/V2/dangling.bin");
    // The folder's name contains ".bin" but does not end in it, so the pattern must match the
    // whole name.
    fs::create_directory(tmp.path() / "P/V2/app.bin.d");

    const std::set<Str> expected{at("P/V1/app.pxdb"), at("P/V1/beta/app.bin"), at("P/V2/APP.BIN"),
                                 at("P/Y.bin")};
    EXPECT_EQ(listApplicationFiles(at("P")), expected);
    // A trailing slash on the folder must not put a double slash into the paths.
    EXPECT_EQ(listApplicationFiles(at("P") + "/"), expected);

    EXPECT_EQ(applicationFileVersion(at("P"), at("P/V1/app.pxdb")), "V1");
    EXPECT_EQ(applicationFileVersion(at("P") + "/", at("P/V1/beta/app.bin")), "V1");
    // The file lies directly in the folder, so its own name serves as the version.
    EXPECT_EQ(applicationFileVersion(at("P"), at("P/Y.bin")), "Y.bin");
}

TEST_F(ProductFilesTest, LinksAreFollowedButALoopEnds) {
    file("Shared/V9/shared.pxdb");
    file("P/V1/app.pxdb");
    fs::create_directory_symlink(tmp.path() / "Shared/V9", tmp.path() / "P/V9");
    // Followed without a check, this link would give P/V1/up/V1/up and so on without end.
    fs::create_directory_symlink(tmp.path() / "P", tmp.path() / "P/V1/up");
    EXPECT_EQ(listApplicationFiles(at("P")),
              (std::set<Str>{at("P/V1/app.pxdb"), at("P/V9/shared.pxdb")}));
}

TEST_F(ProductFilesTest, MissingOrEmptyFolderGivesNone) {
    fs::create_directories(tmp.path() / "Empty");
    EXPECT_TRUE(listApplicationFiles(at("Missing")).empty());
    EXPECT_TRUE(listApplicationFiles(at("Empty")).empty());
}

TEST_F(ProductFilesTest, ADeepChainOfFoldersGivesItsFiles) {
    // One level at a time: the library's create_directories refuses such long paths.
    std::string deep = "P";
    fs::create_directory(tmp.path() / deep);
    for (int level = 0; level < 1500; ++level) {
        deep += "/d";
        fs::create_directory(tmp.path() / deep);
    }
    // The folder already exists here, so file() has no long chain of parents to create.
    file(deep + "/leaf.pxdb");
    file("P/d/d/mid.bin");
    file("P/top.BIN");
    fs::create_directory_symlink(tmp.path() / "P/d", tmp.path() / (deep + "/back")); // a loop from the bottom
    EXPECT_EQ(listApplicationFiles(at("P")),
              (std::set<Str>{at(deep + "/leaf.pxdb"), at("P/d/d/mid.bin"), at("P/top.BIN")}));
}

TEST_F(ProductFilesTest, AFolderReachedByManyRoutesIsListedOnceUnderTheFirst) {
    // Each level holds a file and two links to the next: every route would list the last
    // level's file 2^20 times.
    constexpr int levels = 20;
    const auto level = [](int i) { return "Store/L" + std::to_string(i); };
    std::set<Str> expected;
    // Follows the route expected to be found first: through the link "a" at every level.
    std::string route = level(0);
    for (int i = 0; i < levels; ++i) {
        file(level(i) + "/app" + std::to_string(i) + ".pxdb");
        expected.insert(at(route + "/app" + std::to_string(i) + ".pxdb"));
        fs::create_directories(tmp.path() / level(i + 1));
        // "b" is made before "a", so the expected result rests on the order of the names, not of
        // creation.
        fs::create_directory_symlink(tmp.path() / level(i + 1), tmp.path() / (level(i) + "/b"));
        fs::create_directory_symlink(tmp.path() / level(i + 1), tmp.path() / (level(i) + "/a"));
        route += "/a";
    }
    file(level(levels) + "/last.bin");
    expected.insert(at(route + "/last.bin"));
    EXPECT_EQ(listApplicationFiles(at(level(0))), expected);
}

TEST_F(ProductFilesTest, AVersionFolderIsListedUnderItsOwnNameBeforeALinkBesideIt) {
    file("P/V1/app.pxdb");
    file("P/Shared/lib.bin");
    // "Current" comes before "V1" in byte order, yet V1's file is listed under V1; the folder
    // outside, linked twice from V1, is listed once, under the first link's name.
    fs::create_directory_symlink(tmp.path() / "P/V1", tmp.path() / "P/Current");
    // The target does not exist yet; a symbolic link may be made first, and the folder appears
    // with the file written below.
    fs::create_directory_symlink(tmp.path() / "Outside", tmp.path() / "P/V1/Outside");
    fs::create_directory_symlink(tmp.path() / "Outside", tmp.path() / "P/V1/Again");
    file("Outside/ext.pxdb");
    EXPECT_EQ(listApplicationFiles(at("P")),
              (std::set<Str>{at("P/Shared/lib.bin"), at("P/V1/Again/ext.pxdb"), at("P/V1/app.pxdb")}));
}

TEST_F(ProductFilesTest, AVersionFolderReachedFirstThroughASiblingsLinkIsListedUnderItsOwnVersion) {
    file("P/1.1/app11.pxdb");
    file("P/1.2/app12.pxdb");
    // A relative target is resolved from the folder holding the link, so from P/1.1 this leads to
    // P/1.2.
    fs::create_directory_symlink("../1.2", tmp.path() / "P/1.1/latest");
    // Deeper, and from a later name: the link's folder is walked before the folder it names.
    file("P/2.0/a/app20.bin");
    file("P/2.0/b/app20b.bin");
    fs::create_directory_symlink("../b", tmp.path() / "P/2.0/a/latest");
    // A folder outside, reached by a link: below it the same rule again.
    file("Outside/3.0/app30.pxdb");
    fs::create_directories(tmp.path() / "Outside/2.9");
    fs::create_directory_symlink("../3.0", tmp.path() / "Outside/2.9/latest");
    fs::create_directory_symlink(tmp.path() / "Outside", tmp.path() / "P/Ext");

    const std::set<Str> listed = listApplicationFiles(at("P"));
    // No path contains "latest": each file appears once, under its real folder. Only Ext remains
    // as a link's name, since nothing else leads to the folder outside.
    EXPECT_EQ(listed, (std::set<Str>{at("P/1.1/app11.pxdb"), at("P/1.2/app12.pxdb"), at("P/2.0/a/app20.bin"),
                                     at("P/2.0/b/app20b.bin"), at("P/Ext/3.0/app30.pxdb")}));
    // Listed through the link, this file would have been given version 1.1.
    EXPECT_EQ(applicationFileVersion(at("P"), at("P/1.2/app12.pxdb")), "1.2");
    EXPECT_EQ(applicationFileVersion(at("P"), at("P/1.1/app11.pxdb")), "1.1");
}
