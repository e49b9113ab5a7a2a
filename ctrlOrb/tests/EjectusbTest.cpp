/*
 * Checks the drive listing and the release of media without touching a real disk. The fixture
 * replaces two platform hooks, so the listing sees only the drives of a made-up tree and a removal
 * request ends in a vector. The tests then compare the text lines, the kinds selected, the disks
 * named in the requests and the log after a refusal. Size formatting is checked apart from the
 * fixture.
 */
#include "ctrlOrb/Ejectusb.h"
#include "foundation/tests/LogFixture.h"
#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/tests/DriveTree.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;

namespace {

// The machine's drives come from a fixture tree; removal requests are recorded.
class EjectusbTest : public LogFixture {
protected:
    // The list hook keeps its own copy of the roots, but the removal hook holds this fixture's
    // address and must not outlive it. It fills in a reason even when it reports success, so only
    // the returned flag tells whether the release worked.
    EjectusbTest() {
        tree.sampleMachine();
        platform::setDriveListHook([roots = tree.roots()] { return platform::listDrives(roots); });
        platform::setMediumRemovalHook([this](const std::string& disk, std::string& reason) {
            requests.push_back(disk);
            reason = disk + ": refused";
            return removalWorks;
        });
    }
    // Runs before the members are destroyed, so no hook is left pointing at the vector of a dead
    // fixture.
    ~EjectusbTest() override {
        platform::setDriveListHook({});
        platform::setMediumRemovalHook({});
    }

    // The list starts with one entry to show that Liste_USB appends and does not clear. That entry
    // is left out of the returned lines, so the sizes tests compare count drives only.
    std::vector<std::string> lines(bool removable, bool fixed, bool cdrom) {
        StringList list{u"kept"};
        Liste_USB(list, removable, fixed, cdrom);
        std::vector<std::string> out;
        for (std::size_t i = 1; i < list.size(); ++i) out.push_back(KELMO::Str(list[i]));
        EXPECT_EQ(list.front(), u"kept");
        return out;
    }

    testing_support::DriveTree tree;
    std::vector<std::string> requests;
    bool removalWorks = true;
};

} // namespace

TEST_F(EjectusbTest, EveryDriveHasALineOfItsOwnValues) {
    EXPECT_EQ(lines(true, true, true),
              (std::vector<std::string>{
                  tree.node("sda2") + " ATA Samsung SSD 860 2B6Q Hard Disk ext4 ( 50.00 Go / 250.00 Go ) ",
                  tree.node("sdb1") + " Generic Flash Disk 8.07 Removable device vfat ( 1.50 Go / 3.75 Go ) MY STICK",
                  tree.node("sdc") + " KOLV PLC Storage 1.00 Removable device  ( 0 Go / 0 Go ) KOLV",
                  tree.node("sdd") + " Generic- SD/MMC 1.00 Removable device  ( 0 Go / 0 Go ) Lecteur Vide",
                  tree.node("sdg1") + " WD Elements 2621 1026 Disk Removable External ntfs3 ( 0 Go / 0 Go ) BACKUP",
                  tree.node("sr0") +
                      " HL-DT-ST DVDRAM GUD0N PF02 Device CD-ROM / DVD-ROM iso9660 ( 0.00 octet(s) / 700.00 Mo ) DATA"}));
    StringList list;
    listUsbDrives(list);
    EXPECT_EQ(findMakerDrive(&list), 2);
}

TEST_F(EjectusbTest, TheSelectionTakesOnlyItsKinds) {
    EXPECT_EQ(lines(false, true, false).size(), 2u); // the internal and the external disk
    // The stick, the PLC storage and the card reader, which counts although it shows 0 Go.
    EXPECT_EQ(lines(true, false, false).size(), 3u);
    EXPECT_EQ(lines(false, false, true).size(), 1u);
    EXPECT_TRUE(lines(false, false, false).empty());
}

TEST_F(EjectusbTest, OnlyRemovableAndOpticalDrivesAreReleasedOnTheirWholeDisk) {
    EXPECT_TRUE(PhysicalRemovalVolume(tree.node("sdc")));
    EXPECT_TRUE(PhysicalRemovalVolume(tree.node("sdb1")));
    EXPECT_TRUE(PhysicalRemovalVolume(tree.node("sr0")));
    // Fixed drives, USB or not, and nodes that are no drive are never asked.
    EXPECT_FALSE(PhysicalRemovalVolume(tree.node("sda2")));
    EXPECT_FALSE(PhysicalRemovalVolume(tree.node("sdg1")));
    EXPECT_FALSE(PhysicalRemovalVolume(tree.node("sda1")));
    EXPECT_FALSE(PhysicalRemovalVolume("C:"));
    // Requests stand in call order, and sdb1 has become its disk sdb. The four refused nodes left
    // no entry.
    EXPECT_EQ(requests, (std::vector<std::string>{tree.node("sdc"), tree.node("sdb"), tree.node("sr0")}));
}

TEST_F(EjectusbTest, AFailedReleaseIsTracedAndReportedFalse) {
    removalWorks = false;
    EXPECT_FALSE(PhysicalRemovalVolume(tree.node("sdc")));
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("PhysicalRemovalVolume:"), std::string::npos) << log;
    EXPECT_NE(log.find(tree.node("sdc") + ": refused"), std::string::npos) << log;
}

// The unit changes at 1000 but the division is by 1024, so 1000 bytes become 1000 / 1024 = 0.98 Ko
// and 1023 Ko become 1.00 Mo.
TEST(FormatSize, UnitKeepsTheNumberUnderAThousand) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0.00 octet(s)"},
                 {999, "999.00 octet(s)"},
                 {1000, "0.98 Ko"},
                 {1536, "1.50 Ko"},
                 {999ULL << 10, "999.00 Ko"},
                 {1023ULL << 10, "1.00 Mo"}, // from 1000 Ko on, the next unit
                 {5ULL << 20, "5.00 Mo"},
                 {2ULL << 40, "2.00 To"},
                 {5000ULL << 40, "5000.00 To"}}; // nothing above To
    for (const auto& c : cases) EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}
