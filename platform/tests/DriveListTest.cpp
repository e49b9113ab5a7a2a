#include "platform/DriveList.h"

#include <gtest/gtest.h>

TEST(DriveList, HookReplacesTheSystemListUntilRemoved) {
    platform::setDriveListHook([] { return std::vector<std::string>{"/media/usb KOLV Removable device"}; });
    EXPECT_EQ(platform::listDriveLines(), std::vector<std::string>{"/media/usb KOLV Removable device"});
    platform::setDriveListHook({});
    // The machine's own list: whatever it holds, every line names a mount point and a kind.
    for (const auto& line : platform::listDriveLines()) {
        EXPECT_EQ(line.front(), '/') << line;
        EXPECT_TRUE(line.ends_with(" Removable device") || line.ends_with(" Hard Disk") ||
                    line.ends_with(" Device CD-ROM / DVD-ROM"))
            << line;
    }
}

TEST(DriveList, LabelLinkNamesAreDecoded) {
    // The device manager names label links with "\xNN" for every byte it does not keep as it is.
    const struct {
        const char* linkName;
        const char* label;
    } cases[] = {{"KOLV", "KOLV"},
                 {"My\\x20Disk", "My Disk"},
                 {"A\\x2fB\\x5c", "A/B\\"},
                 {"caf\\xc3\\xa9", "caf\xc3\xa9"},
                 {"odd\\x2", "odd\\x2"},
                 {"not\\xzz", "not\\xzz"},
                 {"\\040", "\\040"}};
    for (const auto& c : cases) EXPECT_EQ(platform::decodeLabelLinkName(c.linkName), c.label) << c.linkName;
}
