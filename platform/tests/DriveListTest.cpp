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
