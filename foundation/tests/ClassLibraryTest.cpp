/*
 * Fixes the edge cases of the number, file name and elapsed time helpers, each called directly
 * with literal input.
 */
#include "foundation/ClassLibrary.h"

#include "platform/PlatformError.h"

#include <gtest/gtest.h>

using namespace KELMO;

TEST(ClassLibrary, StrToIntReadsWholeNumbersOnly) {
    EXPECT_EQ(StrToInt("7"), 7);
    EXPECT_EQ(StrToInt("  -12"), -12);
    EXPECT_EQ(StrToInt("+3"), 3);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    // Hexadecimal input may fill all 32 bits and wraps to a negative number, while decimal input
    // stops at 2147483647.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    // Leading blanks pass but a trailing one does not, and "$1FFFFFFFF" needs 33 bits.
    for (const char* bad : {"", "x", "COMx", "12a", "1 ", "-", "2147483648", "0x", "$1FFFFFFFF"})
        EXPECT_THROW(StrToInt(bad), platform::PlatformError) << bad;
    EXPECT_EQ(StrToIntDef("$1F", 21), 31);
    // Input that makes StrToInt throw gives the default here.
    EXPECT_EQ(StrToIntDef("1 ", 21), 21);
}

TEST(ClassLibrary, ChangeFileExtReplacesOnlyTheFileNamesExtension) {
    EXPECT_EQ(ChangeFileExt("/data/app.pxdb", ".pxde"), "/data/app.pxde");
    EXPECT_EQ(ChangeFileExt("/data/app", ".pxde"), "/data/app.pxde");
    // The dot belongs to the folder, so the extension is appended and "v2" stays whole.
    EXPECT_EQ(ChangeFileExt("/data.v2/app", ".pxde"), "/data.v2/app.pxde");
    EXPECT_EQ(ChangeFileExt("/data/app.tar.gz", ".pxde"), "/data/app.tar.pxde");
    // A final dot alone counts as an extension, so no second dot appears.
    EXPECT_EQ(ChangeFileExt("app.", ".pxde"), "app.pxde");
}

TEST(ClassLibrary, ExtractFileExtAndNameTakeTheLastParts) {
    const struct {
        const char* path;
        const char* ext;
        const char* name;
    } cases[] = {
        {"/data/app.pxdb", ".pxdb", "app.pxdb"}, {"/data/APP.BIN", ".BIN", "APP.BIN"}, {"/data.v2/app", "", "app"},
        {"app.tar.gz", ".gz", "app.tar.gz"},      {"/data/site/", "", ""},            {"app.", ".", "app."},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST(ClassLibrary, IncludeTrailingPathDelimiterAddsOneSlashOnly) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("/site"), "/site/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/site/"), "/site/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
}

TEST(ClassLibrary, ElapsedTimeDropsWholeHours) {
    // 3,667,999 ms are 1 h 1 min 7.999 s: the hour is dropped and the fraction cut, not rounded.
    const auto run = decodeElapsed((61 * 60 + 7) * 1000 + 999);
    EXPECT_EQ(run.minutes, 1);
    EXPECT_EQ(run.seconds, 7);
    const auto hourAndMore = decodeElapsed((3600 + 2 * 60 + 5) * 1000);
    EXPECT_EQ(hourAndMore.minutes, 2);
    EXPECT_EQ(hourAndMore.seconds, 5);
    EXPECT_EQ(decodeElapsed(-5).seconds, 0);
}
