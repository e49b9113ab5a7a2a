/*
 * Exercises an in-memory serial port whose far end is a scripted peer: what the test writes
 * reaches the peer as an event, and the peer's answers are queued with a due time and become
 * readable once the clock reaches it. The fixture runs on a virtual clock starting at 100 ms, so
 * times can be checked exactly and no test in it really waits. Line changes, refusals, flushing
 * and unplugging are covered first, then the two ways of waiting for input. The last test runs on
 * the real clock with a second thread, because waking a sleeping wait can only be shown there.
 */
#include "platform/Clock.h"
#include "platform/InProcessPort.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using platform::Bytes;
using platform::InProcessPort;
using platform::PortEvent;

namespace {

// Answers every write with its bytes reversed, 5 ms later.
struct ReversingPeer : platform::PortPeer {
    // Set by a test to make the next open() throw; clearing it lets the same port open, so a
    // refusal leaves no lasting state.
    bool refuse = false;
    bool acceptOpen(InProcessPort&) override { return !refuse; }
    void onEvent(InProcessPort& port, const PortEvent& event) override {
        if (event.kind != PortEvent::Kind::Write) return;
        // The due time counts from the moment of the write, not of the read: written at 100 ms,
        // {1, 2, 3} is readable as {3, 2, 1} from 105 ms on.
        port.deliver(Bytes(event.bytes.rbegin(), event.bytes.rend()), event.timeMs + 5);
    }
};

class InProcessPortTest : public ::testing::Test {
protected:
    // The order of these members matters: the clock must exist before it is installed and the peer
    // before the port that points to it, and destruction runs the other way round.
    platform::VirtualClock virtualClock{100};
    platform::ScopedClock installed{virtualClock};
    ReversingPeer peer;
    InProcessPort port{&peer};
};

} // namespace

TEST_F(InProcessPortTest, LinesSetWhileClosedReachTheWireAtOpen) {
    port.setDtr(true);
    EXPECT_FALSE(port.wireDtr());
    port.open();
    EXPECT_TRUE(port.wireDtr());
    EXPECT_FALSE(port.wireRts());
    virtualClock.sleepMs(50);
    port.setDtr(false);
    port.close();
    EXPECT_TRUE(port.dtr() == false && !port.wireDtr());

    // Opening reports both lines, even RTS, which nobody set; the first setDtr(true) came while
    // closed and left no event of its own. That gives Open, Rts 0, Dtr 1, then Dtr 0 at 100 + 50 =
    // 150 ms, and Close.
    const auto events = port.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, PortEvent::Kind::Open);
    // As the termios port does, RTS first, then DTR.
    EXPECT_EQ(events[1].kind, PortEvent::Kind::Rts);
    EXPECT_EQ(events[1].value, 0);
    EXPECT_EQ(events[2].kind, PortEvent::Kind::Dtr);
    EXPECT_EQ(events[2].value, 1);
    EXPECT_EQ(events[3].kind, PortEvent::Kind::Dtr);
    EXPECT_EQ(events[3].value, 0);
    EXPECT_EQ(events[3].timeMs, 150);
    EXPECT_EQ(events[4].kind, PortEvent::Kind::Close);
}

TEST_F(InProcessPortTest, RepliesArriveAtTheirDueTime) {
    port.open();
    port.write({1, 2, 3});
    EXPECT_TRUE(port.takeAvailable().empty());
    // 104 ms is one short of the reply's due time of 105, so the next look must still find
    // nothing.
    virtualClock.sleepMs(4);
    EXPECT_TRUE(port.takeAvailable().empty());
    virtualClock.sleepMs(1);
    EXPECT_EQ(port.takeAvailable(), (Bytes{3, 2, 1}));
    EXPECT_TRUE(port.takeAvailable().empty());
}

TEST_F(InProcessPortTest, FlushDropsOnlyWhatHasArrived) {
    port.open();
    // Due at the current time, 100 ms, this byte counts as arrived and the flush drops it; the one
    // due at 200 is still under way and survives.
    port.deliver({9}, 100);
    port.deliver({8}, 200);
    port.flushInput();
    virtualClock.sleepMs(100);
    EXPECT_EQ(port.takeAvailable(), Bytes{8});
}

TEST_F(InProcessPortTest, ClosedOrVanishedPortsRefuseWork) {
    EXPECT_THROW(port.write({1}), platform::PlatformError);
    EXPECT_THROW(port.setBreak(true), platform::PlatformError);
    EXPECT_THROW(port.setBaud(0), platform::PlatformError);
    peer.refuse = true;
    EXPECT_THROW(port.open(), platform::PlatformError);
    peer.refuse = false;
    port.open();
    port.vanish();
    EXPECT_FALSE(port.isOpen());
    EXPECT_THROW(port.open(), platform::PlatformError);
    port.reappear();
    EXPECT_NO_THROW(port.open());
}

TEST_F(InProcessPortTest, ThePeerActsOnTimeWhenTheOwnerReads) {
    // Says "tick" on its own whenever the line is read; what is due by then is read at once.
    struct TickingPeer : ReversingPeer {
        std::vector<std::int64_t> reads;
        void onRead(InProcessPort& port, std::int64_t nowUs) override {
            reads.push_back(nowUs);
            port.deliverAtUs({'t'}, nowUs);
        }
    } ticking;
    InProcessPort own{&ticking};
    EXPECT_TRUE(own.takeAvailable().empty()); // closed: nobody is asked
    own.open();
    virtualClock.sleepMs(7);
    EXPECT_EQ(own.takeAvailable(), Bytes{'t'});
    // One entry, at 100 + 7 = 107 ms in microseconds: the look at the closed port did not reach
    // the peer.
    EXPECT_EQ(ticking.reads, std::vector<std::int64_t>{107'000});
}

TEST_F(InProcessPortTest, AWaitMovesVirtualTimeOnToTheBytesOrItsEnd) {
    EXPECT_FALSE(port.waitForInput(virtualClock.nowMs() + 50)); // closed: nothing can come
    EXPECT_EQ(virtualClock.nowMs(), 100);
    port.open();
    // The end of the wait is inclusive: a byte due exactly at 50 ms counts as input, while one due
    // at 51 leaves the wait to run out at 50.
    const struct {
        int dueAfterMs;
        bool input;
        int waitedMs;
    } cases[] = {{20, true, 20}, {50, true, 50}, {51, false, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dueAfterMs);
        const std::int64_t start = virtualClock.nowMs();
        port.deliver({7}, start + c.dueAfterMs);
        EXPECT_EQ(port.waitForInput(start + 50), c.input);
        EXPECT_EQ(virtualClock.nowMs() - start, c.waitedMs);
        // Brings the byte due at 51 ms within reach, so that each case empties the port before the
        // next one starts.
        virtualClock.sleepMs(1);
        EXPECT_EQ(port.takeAvailable(), Bytes{7});
    }
    // Bytes there already: no time passes.
    port.deliver({8}, virtualClock.nowMs());
    const std::int64_t before = virtualClock.nowMs();
    EXPECT_TRUE(port.waitForInput(before + 50));
    EXPECT_EQ(virtualClock.nowMs(), before);
}

TEST_F(InProcessPortTest, AwaitInputHandsOverEachArrivalAndLooksOnceMoreAtItsEnd) {
    port.open();
    std::int64_t start = virtualClock.nowMs();
    port.deliver({1}, start + 10);
    port.deliver({2}, start + 30);
    std::vector<std::pair<std::int64_t, Bytes>> looks;
    EXPECT_FALSE(platform::awaitInput(port, start + 50, [&] {
        looks.emplace_back(virtualClock.nowMs() - start, port.takeAvailable());
        return false;
    }));
    // The callback runs at each arrival, 10 and 30 ms, and once more at the end, 50 ms, where it
    // finds nothing.
    const std::vector<std::pair<std::int64_t, Bytes>> expected{{10, {1}}, {30, {2}}, {50, {}}};
    EXPECT_EQ(looks, expected);

    // The caller may end the wait early.
    start = virtualClock.nowMs();
    port.deliver({3}, start + 5);
    EXPECT_TRUE(platform::awaitInput(port, start + 50, [&] { return !port.takeAvailable().empty(); }));
    EXPECT_EQ(virtualClock.nowMs() - start, 5);

    // A vanished port brings nothing more: the rest of the time is a plain sleep.
    port.vanish();
    start = virtualClock.nowMs();
    // The callback would return true on a second call. The false result and the count of 1
    // together show a single look, although waitForInput() alone returns at once on a closed port.
    int calls = 0;
    EXPECT_FALSE(platform::awaitInput(port, start + 40, [&] { return ++calls > 1; }));
    EXPECT_EQ(virtualClock.nowMs() - start, 40);
    EXPECT_EQ(calls, 1);
}

// The real clock: the wait sleeps on the port and wakes for what it waits for.
TEST(InProcessPortOnTheRealClock, AWaitEndsWithBytesDueOrAVanishedPort) {
    platform::Clock& time = platform::clock();
    InProcessPort port;
    port.open();
    // Thirty seconds is only the bound for a failing run; the last check shows that the waits
    // ended by being woken, not by running out.
    const std::int64_t until = time.nowMs() + 30000;

    port.deliver({1}, time.nowMs() + 20); // still on the wire when the wait begins
    EXPECT_TRUE(port.waitForInput(until));
    EXPECT_EQ(port.takeAvailable(), Bytes{1});

    // Delivers from another thread while the main one is in waitForInput(), so the arrival itself
    // must wake the wait.
    std::thread far([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port.deliver({2}, platform::clock().nowMs());
    });
    EXPECT_TRUE(port.waitForInput(until));
    far.join();
    EXPECT_EQ(port.takeAvailable(), Bytes{2});

    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port.vanish();
    });
    EXPECT_FALSE(port.waitForInput(until));
    unplug.join();
    EXPECT_FALSE(port.isOpen());
    EXPECT_LT(time.nowMs(), until);
}
