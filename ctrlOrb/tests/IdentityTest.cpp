/*
 * Checks how the engine reads a controller's name, family and a value register over Modbus before
 * the job itself. One fixture runs a job that sends nothing against a simulated controller, counts
 * the reads it saw and uses a virtual clock that notes the waits. The other refuses each port open
 * and compares times and parities. In both, the outcome is read from the shared status once the
 * run has ended. The conversion of registers to text is tested by itself.
 */
#include "EngineRun.h"

#include "ctrlOrb/HwController.h"
#include "foundation/tests/LogFixture.h"
#include "sim/Controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

// Virtual time that notes each wait: when it began and how long it was.
class WaitRecordingClock final : public platform::Clock {
public:
    explicit WaitRecordingClock(std::int64_t startMs) : now(startMs) {}
    std::int64_t nowMs() override { return now.load(); }
    // Moves time forward at once instead of blocking. The wait is noted before the advance, so the
    // recorded time is its beginning. A wait of 0 or less is noted too but leaves the clock where
    // it is.
    void sleepMs(std::int64_t ms) override {
        {
            std::lock_guard guard(lock);
            waits.emplace_back(now.load(), ms);
        }
        if (ms > 0) now.fetch_add(ms);
    }
    // When each wait of that length began.
    std::vector<std::int64_t> waitsOf(std::int64_t ms) {
        // The engine's worker may add waits while the test thread reads them, so both sides take
        // the lock.
        std::lock_guard guard(lock);
        std::vector<std::int64_t> starts;
        for (const auto& [at, length] : waits)
            if (length == ms) starts.push_back(at);
        return starts;
    }

private:
    // Atomic because nowMs reads it without the lock, which guards only the list of waits.
    std::atomic<std::int64_t> now;
    std::mutex lock;
    std::vector<std::pair<std::int64_t, std::int64_t>> waits;
};

class IdentityTest : public LogFixture {
protected:
    // Runs a frame-only job and returns the name reads the controller saw.
    int run() {
        new DwlOrb("COM5", {}, {},
                   DwlParams{{"DownloadMode", frameOnlyMode}, {"TimeActiveReset", "10"}},
                   frameOnlyOp, false);
        // waitForEnd sets the shared state back to Idle, so the snapshot is kept for the checks
        // that follow run().
        end = waitForEnd();
        return reads(65000);
    }

    // The reads of the identity registers that start at the register.
    int reads(int firstRegister) const {
        // Bytes 2 and 3 of a request hold its first register, high byte first: 0xFD and 0xE8 give
        // 65000. The size test comes first because a shorter request has no byte 3.
        int n = 0;
        for (const auto& e : controller.exchanges())
            n += e.request == sim::Request::Modbus && e.bytes.size() > 3 && (e.bytes[2] << 8 | e.bytes[3]) == firstRegister;
        return n;
    }

    // The engine waits 20 ms after each incomplete attempt, before the master's port
    // closes; true when every such wait ends with that close, and there are count of them.
    ::testing::AssertionResult waitsAfterIncompleteAttempts(std::size_t count) {
        // Waits are picked by length alone, so a 20 ms wait from elsewhere in the run would be
        // counted too and break the expected number.
        const auto waits = clock.waitsOf(20);
        if (waits.size() != count) return ::testing::AssertionFailure() << waits.size() << " waits of 20 ms";
        std::vector<std::int64_t> closes;
        for (const auto& e : controller.events())
            if (e.event.kind == platform::PortEvent::Kind::Close) closes.push_back(e.event.timeMs);
        // The close must fall exactly on the end of the wait: one that began at 1150 needs a close
        // at 1170.
        for (const std::int64_t at : waits)
            if (std::find(closes.begin(), closes.end(), at + 20) == closes.end())
                return ::testing::AssertionFailure() << "no close at the end of the wait from " << at;
        return ::testing::AssertionSuccess();
    }

    // The clock has to be installed before the controller and the job use it, and the guard comes
    // last so that it stops the engine before the others are destroyed.
    WaitRecordingClock clock{1000};
    platform::ScopedClock installed{clock};
    sim::Controller controller{5};
    EngineRunGuard guard;
    EndSnapshot end;
};

} // namespace

TEST_F(IdentityTest, ControllerThatAnswersIsReadOnce) {
    controller.setIdentity({"KOLV-C1 ctrl", "FAM10", 0}); // a value of 0 counts as read
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(reads(65008), 1);
    EXPECT_EQ(reads(65345), 1);
    EXPECT_TRUE(waitsAfterIncompleteAttempts(0));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(dwlControllerName.get(), "KOLV-C1 ctrl");
    EXPECT_EQ(dwlHwFamily.get(), "FAM10");
    EXPECT_TRUE(dwlIdentityChecked.load());
    EXPECT_NE(readLog().find("Controller connected: KOLV-C1 ctrl (HwF: FAM10)"), std::string::npos);
}

TEST_F(IdentityTest, ShortNameIsReadInEveryAttemptAndStillPublished) {
    controller.setIdentity({"AB", "CD", 7});
    // A name of two letters counts as incomplete and is read in all five attempts. The family,
    // just as short, and the value are kept after their first read.
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(reads(65008), 1);
    EXPECT_EQ(reads(65345), 1);
    EXPECT_TRUE(waitsAfterIncompleteAttempts(5));
    EXPECT_EQ(dwlControllerName.get(), "AB");
    EXPECT_EQ(dwlHwFamily.get(), "CD");
    EXPECT_TRUE(dwlIdentityChecked.load());
}

TEST_F(IdentityTest, SilentControllerPublishesEmptyTextsAndTheRunGoesOn) {
    controller.addFault({.on = sim::Request::Modbus, .kind = sim::FaultKind::Drop});
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(dwlControllerName.get(), "");
    EXPECT_EQ(dwlHwFamily.get(), "");
    // Checked means that the reading is over, not that a controller answered.
    EXPECT_TRUE(dwlIdentityChecked.load());
    EXPECT_EQ(readLog().find("Controller connected"), std::string::npos);
    EXPECT_NE(readLog().find("No controller answered the identity read on COM5"),
              std::string::npos);
}

TEST_F(IdentityTest, OnlyTheValueRegisterAnswering) {
    controller.addFault({.on = sim::Request::Modbus, .kind = sim::FaultKind::Drop, .registerStart = 65000});
    controller.addFault({.on = sim::Request::Modbus, .kind = sim::FaultKind::Drop, .registerStart = 65008});
    // Only register 65345 still answers. That does not complete the identity, so the five attempts
    // are used up and both texts stay empty.
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(dwlControllerName.get(), "");
    EXPECT_EQ(dwlHwFamily.get(), "");
}

TEST_F(IdentityTest, ValuesReadSurviveToTheNextAttempt) {
    // The first name read fails; the second attempt reads only the name.
    controller.setIdentity({"NAME", "FAMILY", 3});
    // The fault hits only the first request for register 65000; the repeat gets through.
    controller.addFault({.on = sim::Request::Modbus, .kind = sim::FaultKind::BadCrc, .nth = 1, .times = 1,
                         .registerStart = 65000});
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(waitsAfterIncompleteAttempts(1));
    EXPECT_EQ(dwlControllerName.get(), "NAME");
    int reads = 0;
    for (const auto& e : controller.exchanges()) reads += e.request == sim::Request::Modbus;
    // The name, family and value in the first attempt, then the name alone in the second: 3 + 1 =
    // 4.
    EXPECT_EQ(reads, 4);
}

namespace {

// Refuses every open and notes when it was tried and with which parity.
struct RefusingPeer : WirePeer {
    // The opens are noted on the engine's side and read by the test, so both take this lock.
    std::mutex lock;
    std::vector<std::pair<std::int64_t, platform::Parity>> opens;

    bool acceptOpen(InProcessPort& port) override {
        std::lock_guard guard(lock);
        opens.emplace_back(platform::clock().nowMs(), port.parity());
        return false;
    }
};

class IdentityPortRefused : public LogFixture {
protected:
    // Declared before the fixture that is built on it, and so destroyed after it.
    RefusingPeer peer;
    WireFixture fixture{peer};
    EngineRunGuard guard;
};

} // namespace

TEST_F(IdentityPortRefused, EachRefusedOpenIsAnAttemptFollowedBy20Ms) {
    new DwlOrb("COM5", {}, {}, DwlParams{{"DownloadMode", frameOnlyMode}}, frameOnlyOp, false);
    const EndSnapshot end = waitForEnd();
    // The run fails because the engine's own open is refused as well; a failed identity read alone
    // lets it go on.
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "Cannot open COM port 5\nCOM5 cannot be opened");
    std::lock_guard l(peer.lock);
    // Five identity attempts at 0, 20, 40, 60 and 80 ms, then the engine's own open at 100 ms. The
    // parity tells the two kinds apart.
    ASSERT_EQ(peer.opens.size(), 6u);
    const std::int64_t first = peer.opens.front().first;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(peer.opens[i].first - first, static_cast<std::int64_t>(20 * i)) << i;
        EXPECT_EQ(peer.opens[i].second, platform::Parity::Even) << i;
    }
    // The engine's own port comes after the fifth wait.
    EXPECT_EQ(peer.opens[5].first - first, 100);
    EXPECT_EQ(peer.opens[5].second, platform::Parity::None);
    EXPECT_TRUE(dwlIdentityChecked.load());
    EXPECT_EQ(dwlControllerName.get(), "");
}

TEST(HwController, RegistersToText) {
    EXPECT_EQ(HwController::registersToText({0x4142, 0x4344, 0x4546, 0x4748, 0x494A, 0x4B4C, 0x4D4E, 0x4F50}),
              "ABCDEFGHIJKLMNOP");
    // A register gives two characters, high byte first, and the first zero byte ends the text.
    // 0x0043 has its zero in front, so the C is lost; 0x4300 still gives the C. The registers
    // after the zero are ignored.
    EXPECT_EQ(HwController::registersToText({0x4142, 0x0043, 0x4445}), "AB");
    EXPECT_EQ(HwController::registersToText({0x4142, 0x4300, 0x4445}), "ABC");
    EXPECT_EQ(HwController::registersToText({}), "");
}
