/*
 * Checks how recoverComPort finds the controller's port, and how the plain port list is filled,
 * without any device. The fixture replaces the drive list, the medium removal, the port list and
 * the message box by hooks that read its members, so a test sets the members first and then calls
 * recover. Waits pass on a virtual clock that starts at 1000 ms, which makes the expected times
 * and listing counts exact. The release hook stamps the time from which the drive list hook works
 * out when the drive is gone.
 */
#include "ctrlOrb/Comportmng.h"
#include "foundation/tests/LogFixture.h"
#include "platform/Clock.h"
#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/MessagePresenter.h"
#include "platform/PlatformError.h"
#include "platform/SerialDevices.h"

#include <gtest/gtest.h>

#include <optional>

using namespace KELMO::CTRLORB;

namespace {

platform::SerialDevice port(int number, const char* vendorId, const char* product, std::string name = {}) {
    platform::SerialDevice d;
    d.comNumber = number;
    d.name = name.empty() ? "COM" + std::to_string(number) : name;
    d.devicePath = "/dev/ttyACM0";
    d.vendorId = vendorId;
    d.product = product;
    return d;
}

// A machine whose USB controller shows up as a drive, then as a port, on virtual time.
class RecoveryTest : public LogFixture {
protected:
    RecoveryTest() {
        platform::setDriveListHook([this] {
            std::vector<platform::DriveRecord> drives{internalDisk()};
            // The drive goes only after a release and only when driveLeavesMs is set: released at
            // 1000 with 300, it is still listed at 1299 and missing from 1300 on.
            const bool gone = releasedAt && driveLeavesMs && clock.nowMs() >= *releasedAt + *driveLeavesMs;
            if (driveAtStart && !gone) drives.push_back(makerDrive());
            return drives;
        });
        platform::setMediumRemovalHook([this](const std::string& disk, std::string&) {
            releases.push_back(disk);
            releasedAt = clock.nowMs();
            return true;
        });
        platform::setSerialDeviceListHook([this] {
            // Counted before the throw, so failed listings are included.
            ++portListings;
            if (failListings > 0) {
                --failListings;
                throw platform::PlatformError("tty class unreadable");
            }
            std::vector<platform::SerialDevice> ports{port(1, "", "", "COM1")};
            if (portAtMs && clock.nowMs() >= *portAtMs) ports.push_back(controllerPort);
            return ports;
        });
        platform::setMessagePresenter([this](platform::MessageKind kind, const std::u16string& text) {
            EXPECT_EQ(kind, platform::MessageKind::Error);
            boxes.push_back(KELMO::Str(text));
        });
    }
    // The hooks capture this, so they must be taken out before the members they read are
    // destroyed.
    ~RecoveryTest() override {
        platform::setDriveListHook({});
        platform::setMediumRemovalHook({});
        platform::setSerialDeviceListHook({});
        platform::setMessagePresenter({});
    }

    static platform::DriveRecord internalDisk() {
        platform::DriveRecord d;
        d.device = "/dev/sda1";
        d.disk = "/dev/sda";
        d.mountPoint = "/";
        return d;
    }
    static platform::DriveRecord makerDrive() {
        platform::DriveRecord d;
        d.device = "/dev/sdk1";
        d.disk = "/dev/sdk";
        d.type = platform::DriveType::Removable;
        d.bus = platform::DriveBus::Usb;
        d.vendor = "KOLV";
        return d;
    }

    KELMO::Str recover() {
        const std::int64_t start = clock.nowMs();
        const KELMO::Str result = recoverComPort(true, 0);
        elapsedMs = clock.nowMs() - start;
        return result;
    }

    platform::VirtualClock clock{1000};
    // Declared after clock, so that it is destroyed first and the clock outlives its installation.
    platform::ScopedClock installed{clock};
    bool driveAtStart = false;
    std::optional<std::int64_t> driveLeavesMs; // after the release; none: it stays
    std::optional<std::int64_t> portAtMs;      // clock time the port appears; none: never
    platform::SerialDevice controllerPort = port(12, "0483", "Virtual COM Port");
    int failListings = 0;

    std::optional<std::int64_t> releasedAt;
    std::vector<std::string> releases;
    int portListings = 0;
    std::vector<std::string> boxes;
    std::int64_t elapsedMs = 0;
};

} // namespace

TEST_F(RecoveryTest, PortFoundAtOnce) {
    portAtMs = 0;
    EXPECT_EQ(recover(), "COM12");
    EXPECT_EQ(portListings, 1);
    EXPECT_EQ(elapsedMs, 0);
    EXPECT_TRUE(releases.empty());
}

// The port appears at 2000, 1000 ms after the start. That makes 20 waits of 50 ms and 21 moments
// to look; the 22nd listing means that one moment is listed twice.
TEST_F(RecoveryTest, PortThatComesAfterASecondIsFoundInTheFirstSearch) {
    portAtMs = 2000;
    EXPECT_EQ(recover(), "COM12");
    EXPECT_EQ(elapsedMs, 1000);
    EXPECT_EQ(portListings, 22);
}

// Each of the four searches lists 41 times around 40 waits of 50 ms: 164 listings and 8000 ms
// together.
TEST_F(RecoveryTest, NoPortAfterFourSearches) {
    EXPECT_EQ(recover(), "");
    EXPECT_EQ(portListings, 4 * 41);
    EXPECT_EQ(elapsedMs, 4 * 40 * 50);
}

// The release comes at 1000, the drive is gone from 1300 and the port is there from 1500, hence
// 500 ms in all.
TEST_F(RecoveryTest, DriveReleasedOnceThenThePortIsSearched) {
    driveAtStart = true;
    driveLeavesMs = 300;
    portAtMs = 1500;
    EXPECT_EQ(recover(), "COM12");
    EXPECT_EQ(releases, std::vector<std::string>{"/dev/sdk"});
    EXPECT_EQ(elapsedMs, 500);
}

TEST_F(RecoveryTest, DriveThatStaysGivesNothingAfterOneRelease) {
    driveAtStart = true;
    portAtMs = 0; // never looked at
    EXPECT_EQ(recover(), "");
    EXPECT_EQ(releases, std::vector<std::string>{"/dev/sdk"});
    EXPECT_EQ(portListings, 0);
    EXPECT_EQ(elapsedMs, 40 * 50);
    // Without the release allowed, a listed drive ends the search at once.
    releases.clear();
    // The drive is still listed here: releasedAt is set from the first call, but driveLeavesMs is
    // empty.
    EXPECT_EQ(recoverComPort(false, 0), "");
    EXPECT_TRUE(releases.empty());
}

// The port number is 9 in all cases while the results differ, so the name is taken from text. A
// parenthesis in the product wins over the port's own name: "Port (COM8) spare" on COM7 gives
// COM8. Ten characters are kept at most, so COM123456789 ends as COM1234567.
TEST_F(RecoveryTest, PortNameIsCutFromTheFirstParenthesis) {
    const struct {
        const char* name;
        const char* product;
        const char* result;
    } cases[] = {{"COM3", "Virtual COM Port", "COM3"},
                 {"COM123456789", "Port", "COM1234567"},
                 {"COM7", "Port (COM8) spare", "COM8"},
                 {"COM9", "Port", "COM9"}};
    for (const auto& c : cases) {
        controllerPort = port(9, "0483", c.product, c.name);
        portAtMs = 0;
        EXPECT_EQ(recover(), c.result) << c.product << " " << c.name;
    }
}

TEST_F(RecoveryTest, AListingFailureShowsItsReasonAndTheSearchGoesOn) {
    portAtMs = 0;
    failListings = 1;
    EXPECT_EQ(recover(), "COM12");
    EXPECT_EQ(boxes, std::vector<std::string>{"Error tty class unreadable"});
    // The listing after the failed one follows without a wait.
    EXPECT_EQ(elapsedMs, 0);
}

// The old entry is replaced, and COM123, which the hook reports too, is expected to be left out. A
// failed listing leaves COM1 standing and shows no box, unlike in the recovery. With a null list
// the calls only have to return.
TEST_F(RecoveryTest, SimpleListHoldsTheNamesOfTheMachinesPorts) {
    portAtMs = 0;
    controllerPort = port(123, "0483", "Port");
    StringList list{u"old"};
    getCOMPortSimpleList(&list);
    EXPECT_EQ(list, (StringList{u"COM1"}));
    failListings = 1;
    getCOMPortSimpleList(&list);
    EXPECT_EQ(list, (StringList{u"COM1"}));
    EXPECT_TRUE(boxes.empty());
    getCOMPortSimpleList(nullptr);
    getCOMPortDetailedList(nullptr);
}
