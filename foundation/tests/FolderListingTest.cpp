/*
 * Builds folder trees in a temporary directory and checks wildcard matching, the listing of one
 * folder and the recursive walk against them. The recursive listing takes matching files only from
 * leaves, the folders without sub-folders, and follows links without entering a folder twice. The
 * fixture creates entries by paths relative to its root and turns the same paths into the full
 * strings expected back. Listings are compared as sets, so the order of visits counts only where a
 * test records the walk itself.
 */
#include "foundation/FolderListing.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

using KELMO::Str;
namespace fs = std::filesystem;

namespace {

class FolderListingTest : public ::testing::Test {
protected:
    // Creates the file (and its folders) under the temporary root.
    void file(const std::string& relative) {
        const fs::path path = tmp.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    void folder(const std::string& relative) { fs::create_directories(tmp.path() / relative); }
    // The target need not exist yet, so a test can link to a level it creates later, but the
    // folder that holds the link must be there already.
    void folderLink(const std::string& target, const std::string& link) {
        fs::create_directory_symlink(tmp.path() / target, tmp.path() / link);
    }
    // Joins text without resolving links, so an expected path keeps the route by which the walk
    // reached a file.
    Str at(const std::string& relative = "") const { return (tmp.path() / relative).string(); }

    testing_support::TempDir tmp;
};

using Names = std::set<Str>;

} // namespace

TEST(Wildcard, MatchesLikeTheFolderSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Letter case is ignored, and "*.*" also takes names without a dot. A trailing ".*" may match
    // nothing, so "app.*" takes "app" but not "apple", while "*.bin" still needs its dot and
    // rejects "bin".
    const Case cases[] = {
        {"*.*", "app.pxdb", true},      {"*.*", "README", true},         {"*.*", ".hidden", true},
        {"*.pxdb", "APP.PXDB", true},   {"*.PXDB", "app.pxdb", true},    {"*.pxdb", "app.pxdbx", false},
        {"*.pxdb", "app.bin", false},   {"*.bin", "a.b.bin", true},      {"*.bin", "bin", false},
        {"a?c.bin", "abc.bin", true},   {"a?c.bin", "ac.bin", false},    {"*", "", true},
        {"app.*", "app", true},         {"app.*", "apple", false},       {"*a*b*c", "xaxxbxxcxc", true},
        {"*a*b*c", "xaxxbxxcxd", false}, {"\xC3\x89*", "\xC3\x89t\xC3\xA9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(KELMO::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST_F(FolderListingTest, ListDirFiltersByPatternAndAttributes) {
    file("Data/one.pxdb");
    file("Data/Two.PXDB");
    file("Data/notes.txt");
    file("Data/README");
    folder("Data/sub");
    folder("Data/.hidden");
    folderLink("Data/sub", "Data/linked");

    EXPECT_EQ(KELMO::listDir(at("Data"), "*.*", 0xFFFF),
              (Names{".hidden", "README", "Two.PXDB", "linked", "notes.txt", "one.pxdb", "sub"}));
    // With 0x10 only folders come back, the link to a folder among them; the files that 0xFFFF
    // gave are gone.
    EXPECT_EQ(KELMO::listDir(at("Data"), "*.*", 0x10), (Names{".hidden", "linked", "sub"}));
    EXPECT_EQ(KELMO::listDir(at("Data") + "/", "*.pxdb", 0xFFFF), (Names{"Two.PXDB", "one.pxdb"}));
    EXPECT_EQ(KELMO::listDir(at("Data"), "*.pxdb", 0x10), Names{});
    EXPECT_EQ(KELMO::listDir(at("Data"), "*.xyz", 0xFFFF), Names{});
    EXPECT_EQ(KELMO::listDir(at("Missing"), "*.*", 0xFFFF), Names{});
    EXPECT_EQ(KELMO::listDir(at("Data/one.pxdb"), "*.*", 0xFFFF), Names{}) << "a file is no folder";
}

TEST_F(FolderListingTest, LeafFolderWithoutSubFoldersGivesItsMatchingFiles) {
    file("P/app.pxdb");
    file("P/other.bin");
    EXPECT_EQ(KELMO::listFilesRecursive(at("P"), "*.pxdb"), Names{at("P/app.pxdb")});
    EXPECT_EQ(KELMO::listFilesRecursive(at("P") + "/", "*.*"), (Names{at("P/app.pxdb"), at("P/other.bin")}));
}

TEST_F(FolderListingTest, FolderWithSubFoldersGivesOnlyWhatItsLeavesGive) {
    // P has sub-folders, so this file is left out, as is not-a-leaf.pxdb because of "deep" beside
    // it. The empty folder is a leaf with nothing to give.
    file("P/hidden-by-sub.pxdb");
    file("P/a/x.pxdb");
    file("P/B/y.pxdb");
    file("P/B/deep/z.pxdb");
    file("P/B/not-a-leaf.pxdb");
    folder("P/empty");
    // Byte order of whole paths: "B" (0x42) before "a" (0x61).
    const Names expected{at("P/B/deep/z.pxdb"), at("P/a/x.pxdb")};
    EXPECT_EQ(KELMO::listFilesRecursive(at("P"), "*.pxdb"), expected);
    ASSERT_LT(*expected.begin(), *expected.rbegin());
}

TEST_F(FolderListingTest, EmptySubFolderHidesItsParentsFiles) {
    file("P/app.pxdb");
    folder("P/empty");
    // The empty folder gives no files itself, yet its presence means that P is no leaf, so
    // app.pxdb is dropped too.
    EXPECT_EQ(KELMO::listFilesRecursive(at("P"), "*.pxdb"), Names{});
    EXPECT_EQ(KELMO::listFilesRecursive(at("Missing"), "*.*"), Names{});
}

TEST_F(FolderListingTest, LinksAreFollowedButALoopEnds) {
    file("Shared/lib.pxdb");
    file("P/leaf/app.pxdb");
    folderLink("Shared", "P/shared");
    folderLink("P", "P/leaf2");          // back to the top
    file("P/cycle/inner/own.pxdb");
    folderLink("P/cycle", "P/cycle/inner/back"); // loop two levels down

    // The link "back" counts as a sub-folder of "inner", so own.pxdb does not lie in a leaf, and
    // following the link only leads to a folder already visited.
    EXPECT_EQ(KELMO::listFilesRecursive(at("P"), "*.pxdb"),
              (Names{at("P/leaf/app.pxdb"), at("P/shared/lib.pxdb")}))
        << "folders whose only way on is a loop give nothing";
}

TEST_F(FolderListingTest, ALinkAboveTheStartLeadsBackOnlyOnce) {
    file("R/B/b.pxdb");
    folder("R/A");
    folderLink("R", "R/A/up"); // from R/A up to R, whose sub-folder A is where the walk began
    // The start counts as visited from the outset: through "up" the walk reaches R, passes over A
    // there and goes on to B.
    EXPECT_EQ(KELMO::listFilesRecursive(at("R/A"), "*.pxdb"), Names{at("R/A/up/B/b.pxdb")});
}

TEST_F(FolderListingTest, EveryFolderOfTheTreeIsVisitedBeforeAnyLinkIsFollowed) {
    folder("P/a");
    folder("P/b/c");
    folder("Ext/e");
    folderLink("P/b/c", "P/a/first");  // to a folder of the tree, met before its own path
    folderLink("Ext", "P/a/out");      // to a folder outside
    folderLink("Ext/e", "P/0");        // to a folder below it, by a name before every other
    std::vector<Str> visited;
    KELMO::walkFolderTree(at("P"), [&visited](const Str& f, const auto&) { visited.push_back(f); });
    // The four real folders come first, each path ending in a slash. Of the links only "out" adds
    // anything: "first" leads to P/b/c, already visited, and Ext/e appears once, by its place
    // below Ext and not as P/0.
    EXPECT_EQ(visited, (std::vector<Str>{at("P/"), at("P/a/"), at("P/b/"), at("P/b/c/"), at("P/a/out/"),
                                         at("P/a/out/e/")}));
}

TEST_F(FolderListingTest, ADeepChainOfFoldersGivesItsOneLeaf) {
    std::string deep = "D";
    for (int level = 0; level < 600; ++level) deep += "/d";
    file(deep + "/leaf.pxdb");
    file("D/side/other.pxdb");
    EXPECT_EQ(KELMO::listFilesRecursive(at("D"), "*.pxdb"), (Names{at(deep + "/leaf.pxdb"), at("D/side/other.pxdb")}));
}

TEST_F(FolderListingTest, LevelsHoldingTwoLinksToTheNextAreEnteredOnceEach) {
    // Every route through 24 such levels would make 2^24 paths to the one file.
    constexpr int levels = 24;
    const auto level = [](int i) { return "Store/L" + std::to_string(i); };
    for (int i = 0; i < levels; ++i) {
        folder(level(i));
        folderLink(level(i + 1), level(i) + "/b"); // "b" first: the reading's order must not matter
        folderLink(level(i + 1), level(i) + "/a");
    }
    // Creates the last level, L24, which the links in L23 have pointed to without a target until
    // now.
    file(level(levels) + "/leaf.pxdb");
    std::string firstRoute = level(0);
    for (int i = 0; i < levels; ++i) firstRoute += "/a";

    EXPECT_EQ(KELMO::listFilesRecursive(at(level(0)), "*.pxdb"), Names{at(firstRoute + "/leaf.pxdb")});
    std::vector<Str> visited;
    KELMO::walkFolderTree(at(level(0)), [&visited](const Str& f, const auto&) { visited.push_back(f); });
    // L0 to L24 make 25 folders, each entered once although every level above the last offers two
    // names for the next. The route kept is the one through "a", the smaller name.
    EXPECT_EQ(visited.size(), std::size_t{levels + 1});
    EXPECT_EQ(visited.back(), at(firstRoute) + "/");
}

TEST_F(FolderListingTest, ADeepChainIsWalkedWithFewDescriptorsOpen) {
    // A desktop session allows a process 1,024 descriptors: a walk must not hold one per level.
    // Each level's "e" comes after its "d", so every level is needed again after the chain below
    // it. Made by the system's calls: the library's handling of each long path would take seconds.
    Names expected;
    std::string deep = at("D");
    const auto makeFile = [&expected](const std::string& path) {
        std::ofstream(path) << "x";
        expected.insert(path);
    };
    ASSERT_EQ(::mkdir(deep.c_str(), 0777), 0);
    // At two characters a level the path grows by 3,000, still within the 4,096 bytes Linux takes
    // in one call, while 1,500 levels far exceed the 200 descriptors left spare below.
    for (int level = 0; level < 1500; ++level) {
        ASSERT_EQ(::mkdir((deep + "/e").c_str(), 0777), 0);
        makeFile(deep + "/e/x.pxdb");
        ASSERT_EQ(::mkdir((deep += "/d").c_str(), 0777), 0);
    }
    makeFile(deep + "/leaf.pxdb");
    // The limit bounds descriptor numbers, not their count, so it has to be set from the highest
    // number in use.
    rlim_t highest = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, static_cast<rlim_t>(std::stoul(fd.path().filename().string())));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    // Only the soft limit is lowered, and never raised above its present value, so the process may
    // restore it. With 10 as the highest number the limit becomes 210, which allows numbers up to
    // 209.
    few.rlim_cur = std::min(before.rlim_cur, highest + 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // The result is kept and compared later, so that the old limit is back before any check runs.
    const Names found = KELMO::listFilesRecursive(at("D"), "*.pxdb");
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(found, expected);
}
