/*
 * Checks the launchers' choices as plain functions, with tables for the installer names and
 * version numbers and single examples for the folder split. No Windows call is needed, so the
 * cases can cover systems other than the one running them.
 */
#include "launchers/core/InstallerChoice.h"

#include <gtest/gtest.h>

#include <string>

using namespace launchers;

TEST(InstallerChoice, InstallerByVersionAndBitness) {
    struct Case {
        bool windows8OrLater;
        bool windows64Bit;
        // Held as std::wstring so that EXPECT_EQ compares the characters; two const wchar_t
        // pointers would be compared by address.
        std::wstring kaldis;
        std::wstring ombrin;
    };
    const Case cases[] = {
        {true, true, L"Win8\\dpinst_amd64.exe", L"VCP_V1.3.1_Setup_x64.exe"},
        {true, false, L"Win8\\dpinst_x86.exe", L"VCP_V1.3.1_Setup.exe"},
        {false, true, L"Win7\\dpinst_amd64.exe", L"VCP_V1.3.1_Setup_x64.exe"},
        {false, false, L"Win7\\dpinst_x86.exe", L"VCP_V1.3.1_Setup.exe"},
    };
    for (const auto& c : cases) {
        // Adds the flags to any failure message, since both checks are shared by all four rows.
        SCOPED_TRACE(testing::Message() << "Windows 8 or later " << c.windows8OrLater << ", 64-bit " << c.windows64Bit);
        EXPECT_EQ(kaldisInstaller(c.windows8OrLater, c.windows64Bit), c.kaldis);
        EXPECT_EQ(ombrinSetup(c.windows64Bit), c.ombrin);
    }
}

TEST(InstallerChoice, Windows8OrLaterByReportedVersion) {
    struct Case {
        unsigned long major;
        unsigned long minor;
        bool windows8OrLater;
    };
    // 5.1 XP, 6.0 Vista, 6.1 7, 6.2 8 (and what 8.1 and 10 report without a
    // declaration of support), 6.3 8.1, 10.0 10 and 11.
    const Case cases[] = {
        {5, 1, false}, {6, 0, false}, {6, 1, false}, {6, 2, true}, {6, 3, true}, {10, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWindows8OrLaterVersion(c.major, c.minor), c.windows8OrLater) << c.major << "." << c.minor;
}

TEST(InstallerChoice, FolderKeepsItsFinalDelimiter) {
    EXPECT_EQ(folderOf(L"C:\\Drivers\\Kaldis.exe"), L"C:\\Drivers\\");
    EXPECT_EQ(folderOf(L"\\\\server\\share\\Ombrin.exe"), L"\\\\server\\share\\");
    // A drive colon ends the folder part even without a backslash.
    EXPECT_EQ(folderOf(L"C:Ombrin.exe"), L"C:");
    EXPECT_EQ(folderOf(L"Ombrin.exe"), L"");
}
