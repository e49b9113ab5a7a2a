/*
 * Checks the drive listing against a made-up machine, then against the real one. DriveTree writes
 * the folders, nodes and mount table, and listDrives reads them through the roots it is given, so
 * most cases need no hardware. The hooks for the drive list and for medium removal are global to
 * the process, so each test that sets one removes it again. Label decoding and the decimal
 * separator are checked on their own.
 */
#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/NumberFormat.h"
#include "platform/tests/DriveTree.h"

#include <gtest/gtest.h>

#include <clocale>

using platform::DriveBus;
using platform::DriveRecord;
using platform::DriveType;

namespace {

// The pointer leads into the vector, so it holds only while that vector lives unchanged. Null
// means the device is not listed, which callers must assert before reading.
const DriveRecord* find(const std::vector<DriveRecord>& drives, const std::string& device) {
    for (const auto& d : drives)
        if (d.device == device) return &d;
    return nullptr;
}

} // namespace

TEST(DriveList, OneRecordPerVolumeThatHasADrive) {
    testing_support::DriveTree tree;
    tree.sampleMachine();
    const auto drives = platform::listDrives(tree.roots());
    std::vector<std::string> devices;
    // The vectors are compared whole, so the order and the number of records count too.
    for (const auto& d : drives) devices.push_back(d.device);
    // Not the unmounted internal partition, the disks that hold partitions, the
    // unplugged stick whose node has gone, the stale mount or the loop device.
    EXPECT_EQ(devices, (std::vector<std::string>{tree.node("sda2"), tree.node("sdb1"), tree.node("sdc"),
                                                 tree.node("sdd"), tree.node("sdg1"), tree.node("sr0")}));
}

TEST(DriveList, RecordsCarryTheirOwnDrivesValues) {
    testing_support::DriveTree tree;
    tree.sampleMachine();
    const auto drives = platform::listDrives(tree.roots());

    const DriveRecord* internal = find(drives, tree.node("sda2"));
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->disk, tree.node("sda"));
    EXPECT_EQ(internal->type, DriveType::Fixed);
    // An internal ATA disk counts as Other; Atapi is the bus of the optical drive on the same
    // controller.
    EXPECT_EQ(internal->bus, DriveBus::Other);
    EXPECT_FALSE(platform::isHotPlug(*internal));
    EXPECT_EQ(internal->partition, 2);
    EXPECT_EQ(internal->mountPoint, "/");
    EXPECT_EQ(internal->fileSystem, "ext4");
    EXPECT_TRUE(internal->hasSizes);
    // 50 GiB, the value sampleMachine() registered for the mount point "/".
    EXPECT_EQ(internal->freeBytes, 50ULL << 30);
    EXPECT_EQ(internal->totalBytes, 250ULL << 30);

    const DriveRecord* stick = find(drives, tree.node("sdb1"));
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->type, DriveType::Removable);
    EXPECT_EQ(stick->bus, DriveBus::Usb);
    // The tree pads vendor and model with blanks, as in "Generic ", and the record holds them
    // trimmed.
    EXPECT_EQ(stick->vendor, "Generic");
    EXPECT_EQ(stick->model, "Flash Disk");
    EXPECT_EQ(stick->revision, "8.07");
    // Label and mount point escape the blank differently: \x20 in the link's name, \040 in the
    // mount table.
    EXPECT_EQ(stick->label, "MY STICK");
    EXPECT_EQ(stick->mountPoint, "/media/user/MY STICK"); // mounted through a link to its node

    const DriveRecord* maker = find(drives, tree.node("sdc"));
    ASSERT_NE(maker, nullptr);
    // A volume written straight to the disk has no partition, so it is its own disk and its
    // partition number is 0.
    EXPECT_EQ(maker->disk, tree.node("sdc"));
    EXPECT_EQ(maker->partition, 0);
    EXPECT_EQ(maker->label, "KOLV");
    EXPECT_TRUE(maker->medium);
    EXPECT_TRUE(maker->mountPoint.empty());
    EXPECT_TRUE(maker->fileSystem.empty());
    EXPECT_FALSE(maker->hasSizes);

    const DriveRecord* reader = find(drives, tree.node("sdd"));
    ASSERT_NE(reader, nullptr);
    // Its size is 0 sectors, so the reader is listed as a drive without a medium.
    EXPECT_FALSE(reader->medium);
    EXPECT_TRUE(reader->label.empty()); // nothing of the stick before it leaks into this record

    const DriveRecord* external = find(drives, tree.node("sdg1"));
    ASSERT_NE(external, nullptr);
    // The kernel's removable flag is 0 for a USB hard disk, so the type is Fixed, yet its bus
    // still makes it hot-plug.
    EXPECT_EQ(external->type, DriveType::Fixed);
    EXPECT_TRUE(platform::isHotPlug(*external));
    // No sizes are registered for its mount point. The failed query costs the record its sizes,
    // not its place in the list.
    EXPECT_FALSE(external->hasSizes);

    const DriveRecord* optical = find(drives, tree.node("sr0"));
    ASSERT_NE(optical, nullptr);
    EXPECT_EQ(optical->type, DriveType::Optical);
    EXPECT_EQ(optical->bus, DriveBus::Atapi);
}

TEST(DriveList, HotPlugRule) {
    // Either condition is enough: a removable medium, or a bus other than Other.
    const struct {
        bool removable;
        DriveBus bus;
        bool hotPlug;
    } cases[] = {{false, DriveBus::Other, false}, {true, DriveBus::Other, true}, {false, DriveBus::Usb, true},
                 {false, DriveBus::Ieee1394, true}, {false, DriveBus::Atapi, true}};
    for (const auto& c : cases) {
        DriveRecord d;
        d.mediaRemovable = c.removable;
        d.bus = c.bus;
        EXPECT_EQ(platform::isHotPlug(d), c.hotPlug) << c.removable << " " << static_cast<int>(c.bus);
    }
}

TEST(DriveList, AMachineWithoutTheBlockClassHasNoDrives) {
    platform::DriveRoots roots;
    testing_support::TempDir empty;
    roots.sys = empty.path();
    roots.dev = empty.path();
    roots.mountTable = empty.path() / "mounts";
    // The roots exist but hold no class/block folder, which gives an empty list and no exception.
    EXPECT_TRUE(platform::listDrives(roots).empty());
}

TEST(DriveList, HookReplacesTheSystemListUntilRemoved) {
    DriveRecord maker;
    maker.device = "/dev/sdk";
    maker.label = "KOLV";
    platform::setDriveListHook([maker] { return std::vector<DriveRecord>{maker}; });
    const auto hooked = platform::listDrives();
    // Removed before the assertion, which would leave the test on failure and keep the hook in
    // place for later tests.
    platform::setDriveListHook({});
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].label, "KOLV");
    // The machine's own list: whatever it holds, every record names a node and a disk.
    for (const auto& d : platform::listDrives()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(d.device.rfind("/dev/", 0), 0u) << d.device;
        EXPECT_EQ(d.disk.rfind("/dev/", 0), 0u) << d.disk;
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
    // Only \x followed by two hex digits is decoded, so \x2f becomes a slash. A cut-off or non-hex
    // sequence and the octal \040 stay as written.
    for (const auto& c : cases) EXPECT_EQ(platform::decodeLabelLinkName(c.linkName), c.label) << c.linkName;
}

TEST(MediumRemoval, ANodeThatIsNoDiskFailsWithItsReason) {
    testing_support::TempDir dir;
    const std::string file = dir.file("sdk");
    // A regular file exists but cannot take the request, so the reason names the step; for the
    // missing path below it is just the system's error.
    std::ofstream(file).put('x');
    std::string reason;
    EXPECT_FALSE(platform::allowMediumRemoval(file, reason));
    EXPECT_EQ(reason.rfind(file + ": allow medium removal: ", 0), 0u) << reason;
    reason.clear();
    EXPECT_FALSE(platform::allowMediumRemoval(dir.file("gone"), reason));
    EXPECT_EQ(reason, dir.file("gone") + ": No such file or directory");
}

TEST(MediumRemoval, HookTakesTheRequestUntilRemoved) {
    std::vector<std::string> asked;
    // The hook holds a reference to the local "asked", so it must be gone before this test
    // returns.
    platform::setMediumRemovalHook([&](const std::string& disk, std::string&) {
        asked.push_back(disk);
        return true;
    });
    std::string reason;
    EXPECT_TRUE(platform::allowMediumRemoval("/dev/sdk", reason));
    platform::setMediumRemovalHook({});
    EXPECT_EQ(asked, std::vector<std::string>{"/dev/sdk"});
    // With the hook removed the request goes to the system again, where this name must fail.
    EXPECT_FALSE(platform::allowMediumRemoval("/dev/fendra-no-such-disk", reason));
}

TEST(NumberFormat, TheCLocaleWritesAPoint) {
    // A program starts in the C locale until it calls setlocale with another. This states the
    // precondition, so a changed locale is not mistaken for a wrong separator.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(platform::userDecimalSeparator(), '.');
}
