#include "platform/Clock.h"
#include "platform/InProcessPort.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

using platform::Bytes;
using platform::InProcessPort;
using platform::PortEvent;

namespace {

// Answers every write with its bytes reversed, 5 ms later.
struct ReversingPeer : platform::PortPeer {
    bool refuse = false;
    bool acceptOpen(InProcessPort&) override { return !refuse; }
    void onEvent(InProcessPort& port, const PortEvent& event) override {
        if (event.kind != PortEvent::Kind::Write) return;
        port.deliver(Bytes(event.bytes.rbegin(), event.bytes.rend()), event.timeMs + 5);
    }
};

class InProcessPortTest : public ::testing::Test {
protected:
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
    virtualClock.sleepMs(4);
    EXPECT_TRUE(port.takeAvailable().empty());
    virtualClock.sleepMs(1);
    EXPECT_EQ(port.takeAvailable(), (Bytes{3, 2, 1}));
    EXPECT_TRUE(port.takeAvailable().empty());
}

TEST_F(InProcessPortTest, FlushDropsOnlyWhatHasArrived) {
    port.open();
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
        void onRead(InProcessPort& port, std::int64_t nowMs) override {
            reads.push_back(nowMs);
            port.deliver({'t'}, nowMs);
        }
    } ticking;
    InProcessPort own{&ticking};
    EXPECT_TRUE(own.takeAvailable().empty()); // closed: nobody is asked
    own.open();
    virtualClock.sleepMs(7);
    EXPECT_EQ(own.takeAvailable(), Bytes{'t'});
    EXPECT_EQ(ticking.reads, std::vector<std::int64_t>{107});
}
