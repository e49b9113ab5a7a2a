/*
 * Checks the rules that choose web files for the controller's drive: webFileNameFault judges a
 * name by its bytes alone, and webSiteFileNames lists what a folder offers. The listing runs on a
 * real temporary folder holding links, a pipe and a subfolder.
 */
#include "ctrlOrb/WebSiteFiles.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using KELMO::Str;
using KELMO::CTRLORB::WebNameFault;
namespace fs = std::filesystem;

TEST(WebSiteFiles, NameRuleCountsBytesAndRefusesWhatTheDriveNeverTakes) {
    struct Case {
        Str name;
        WebNameFault fault;
    };
    // Str takes the character first and the count second, the reverse of std::string. The last
    // case is both too long and forbidden, and the forbidden byte is what gets reported.
    const Case cases[] = {
        {"index.htm", WebNameFault::None},
        {Str('a', 24), WebNameFault::None},
        {Str('a', 25), WebNameFault::TooLong},
        {Str('a', 20) + "\xC3\xA9\xC3\xA9", WebNameFault::None},    // 24 bytes, 22 characters
        {Str('a', 21) + "\xC3\xA9\xC3\xA9", WebNameFault::TooLong}, // 25 bytes, 23 characters
        {"caf\xC3\xA9.htm", WebNameFault::None},
        {"two words.htm", WebNameFault::None},
        {"line\nbreak", WebNameFault::ForbiddenByte},
        {Str("nul\0x", 5), WebNameFault::ForbiddenByte},
        {"tab\t", WebNameFault::ForbiddenByte},
        {"del\x7F", WebNameFault::ForbiddenByte},
        {Str('b', 30) + "|", WebNameFault::ForbiddenByte},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KELMO::CTRLORB::webFileNameFault(c.name), c.fault) << c.name;
    for (const char forbidden : Str("\\:*?\"<>|"))
        EXPECT_EQ(KELMO::CTRLORB::webFileNameFault(Str("a") + forbidden + "b"),
                  WebNameFault::ForbiddenByte)
            << forbidden;
}

TEST(WebSiteFiles, ListsTheRegularVisibleFilesDirectlyInTheFolderSortedByName) {
    testing_support::TempDir tmp;
    const fs::path site = tmp.path() / "site";
    fs::create_directories(site / "img");
    for (const char* name : {"index.htm", "b.css", "B.js", ".hidden", "img/logo.jpg"})
        std::ofstream(site / name) << "x";
    std::ofstream(tmp.path() / "outside.txt") << "x";
    // A link to a regular file counts as a file under the link's own name, even when its target
    // lies outside the folder. Links that lead nowhere or to a folder do not.
    fs::create_symlink(tmp.path() / "outside.txt", site / "linked.txt");
    fs::create_symlink(tmp.path() / "gone", site / "dangling.txt");
    fs::create_directory_symlink(site / "img", site / "img-link");
    fs::create_directory_symlink(site, site / "loop");
    // Opening a pipe without a writer would block, so the listing has to go by file type.
    ASSERT_EQ(::mkfifo((site / "pipe").c_str(), 0600), 0);

    // Names sort by byte value, which puts "B.js" before "b.css".
    EXPECT_EQ(KELMO::CTRLORB::webSiteFileNames(site.string()),
              (std::vector<Str>{"B.js", "b.css", "index.htm", "linked.txt"}));
    EXPECT_EQ(KELMO::CTRLORB::webSiteFileNames(site.string() + "/"),
              (std::vector<Str>{"B.js", "b.css", "index.htm", "linked.txt"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(KELMO::CTRLORB::webSiteFileNames((tmp.path() / "missing").string()).empty());
    EXPECT_TRUE(KELMO::CTRLORB::webSiteFileNames((site / "index.htm").string()).empty())
        << "a file is no folder";
}
