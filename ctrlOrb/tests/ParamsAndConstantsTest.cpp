/*
 * Tests the helpers around the engine by direct calls, with no controller or worker thread:
 * reading parameters, finding a drive or port in a list, and writing uploaded files. The file
 * tests work in a temporary folder of their own and check the return value as well as what is left
 * on disk. The drive list test replaces a process-wide hook and has to clear it again for the
 * tests after it.
 */
#include "ctrlOrb/DwlTypes.h"
#include "ctrlOrb/SuiteConstants.h"
#include "ctrlOrb/UploadFile.h"
#include "platform/DriveList.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KELMO::CTRLORB;

TEST(DwlParamsReading, FlagsUseTheDecimalReading) {
    EXPECT_TRUE(readFlag("1"));
    EXPECT_TRUE(readFlag("2"));
    EXPECT_FALSE(readFlag("0"));
    EXPECT_FALSE(readFlag(""));
    // The decimal reading stops at the "x", which leaves 0; a hexadecimal reading would give true.
    EXPECT_FALSE(readFlag("0x1"));
}

// In mode 1 the user's 1 or 2 wins and 3 gives type 0 even when the product says 2. The other user
// values here, 0 and 7, fall back to the product's. Modes 0 and 2 give 0 whatever the parameters
// say.
TEST(DwlParamsReading, ProgrammingLineType) {
    struct Case {
        const char* user;
        const char* product;
        int mode;
        int type;
    };
    // 65537 counts as 1, its low 16 bits. Read at full width it would fall back to the product and
    // give 2.
    for (const Case c : {Case{"1", "0", 1, 1}, Case{"2", "0", 1, 2}, Case{"3", "2", 1, 0}, Case{"0", "2", 1, 2},
                         Case{"7", "1", 1, 1}, Case{"", "", 1, 0}, Case{"2", "2", 0, 0}, Case{"1", "1", 2, 0},
                         Case{"65537", "2", 1, 1}}) {
        DwlParams params{{"UserProgramMode", c.user}, {"PrgModeNumLine", c.product}};
        EXPECT_EQ(programmingLineType(params, c.mode), c.type) << c.user << " " << c.product << " " << c.mode;
    }
}

TEST(SuiteConstants, FindsTheFirstLineHoldingTheMark) {
    const StringList drives{u"C: System Hard Disk", u"E: kolv Removable device", u"F: KOLV Removable device",
                            u"G: KOLV2 Removable device"};
    EXPECT_EQ(findMakerDrive(&drives), 2);
    EXPECT_EQ(findMakerDrive(nullptr), -1);
    const StringList none;
    EXPECT_EQ(findMakerDrive(&none), -1);
    EXPECT_EQ(findStComPort(&none), -1);
    const StringList ports{u"USB Serial (COM3)", u"STMicroelectronics Virtual COM Port (COM7)"};
    EXPECT_EQ(findStComPort(&ports), 1);
}

TEST(SuiteConstants, DriveListComesFromThePlatform) {
    platform::DriveRecord maker;
    maker.device = "/dev/sdk";
    maker.type = platform::DriveType::Removable;
    maker.bus = platform::DriveBus::Usb;
    maker.label = "KOLV";
    platform::setDriveListHook([maker] { return std::vector<platform::DriveRecord>{maker}; });
    // The entry already present must survive, as listUsbDrives appends to the list and doesn't
    // clear it.
    StringList list{u"kept"};
    listUsbDrives(list);
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and the hook
    // would stay set.
    platform::setDriveListHook({});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], u"/dev/sdk  Removable device  ( 0 Go / 0 Go ) KOLV");
}

TEST(UploadFile, WrittenWholeOrNotAtAll) {
    testing_support::TempDir dir;
    const std::string path = dir.file("app.pxdb");
    ASSERT_TRUE(KELMO::Str("old content").writeFile(path));
    // Three bytes replace eleven; reading back exactly three shows that no tail of the old content
    // remains.
    EXPECT_TRUE(writeFileWhole(path, {1, 2, 3}));
    KELMO::Str content;
    ASSERT_TRUE(content.readFile(path));
    EXPECT_EQ(content, KELMO::Str("\x01\x02\x03"));
    EXPECT_TRUE(writeFileWhole(path, {}));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // A missing folder is not created; the write just fails.
    EXPECT_FALSE(writeFileWhole(dir.file("missing/app.pxdb"), {1}));
    // A path that names a folder cannot be replaced; nothing is left beside it.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(writeFileWhole(dir.file("folder"), {1}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // app.pxdb, folder
}

TEST(UploadFile, TheCheckBeforeAnUploadNamesTheFileAndTheReason) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("app.pxde")); // where mode 2 writes the pages
    const std::string program = dir.file("app.pxdb");
    // An empty text means nothing stands in the way. In mode 1 the folder named app.pxde doesn't
    // matter; mode 2 writes there too, so the same program path is refused.
    EXPECT_EQ(unwritableUploadFile(program, 1), "");
    EXPECT_EQ(unwritableUploadFile(program, 2), dir.file("app.pxde") + ": Is a directory");
    EXPECT_EQ(unwritableUploadFile(dir.file("missing/app.pxdb"), 1),
              dir.file("missing/app.pxdb") + ": No such file or directory");
    KELMO::Str why;
    EXPECT_FALSE(writeFileWhole(dir.file("app.pxde"), {1}, why));
    // The reason comes without the path, unlike the text of the check above.
    EXPECT_EQ(why, "Is a directory");
}

TEST(UploadFile, LeavesFilesThatHappenToHaveTemporaryNamesAlone) {
    testing_support::TempDir dir;
    const std::string path = dir.file("app.pxdb");
    // The names the replacing file tries first in a fresh process: .fendra-<pid>-<n>.tmp beside the file.
    std::vector<std::string> planted;
    for (int n = 0; n < 16; ++n) {
        planted.push_back(dir.file(".fendra-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp"));
        ASSERT_TRUE(KELMO::Str("someone else's").writeFile(planted.back()));
    }
    EXPECT_TRUE(writeFileWhole(path, {7}));
    KELMO::Str content;
    ASSERT_TRUE(content.readFile(path));
    EXPECT_EQ(content, KELMO::Str("\x07"));
    for (const std::string& name : planted) {
        KELMO::Str other;
        ASSERT_TRUE(other.readFile(name)) << name;
        EXPECT_EQ(other, "someone else's") << name;
    }
    // The 16 planted files and app.pxdb; a leftover temporary file would make it 18.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 17);
}
