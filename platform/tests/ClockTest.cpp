/*
 * Checks the replaceable clock behind platform::clock(). A virtual clock counts milliseconds from
 * a given start and moves only when it is slept on or waited on, while a scoped guard installs it
 * for the length of a block. Simulated waits of many seconds therefore cost no real time.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualTimeAdvancesOnlyBySleeping) {
    platform::VirtualClock virtualClock(1000);
    platform::ScopedClock installed(virtualClock);
    auto& c = platform::clock();
    EXPECT_EQ(c.nowMs(), 1000);
    c.sleepMs(30000);
    EXPECT_EQ(c.nowMs(), 31000);
    c.sleepMs(-5);
    EXPECT_EQ(c.nowMs(), 31000);
}

TEST(Clock, TickCountWrapsAt32Bits) {
    // 0xFFFFFFF0 is 16 below 2^32, so 0x20 more gives 0x100000010, whose low 32 bits are 0x10.
    platform::VirtualClock virtualClock(0xFFFFFFF0LL);
    virtualClock.sleepMs(0x20);
    EXPECT_EQ(virtualClock.tickCount(), 0x10u);
}

TEST(Clock, RealClockIsRestoredAfterTheGuard) {
    platform::VirtualClock virtualClock;
    {
        platform::ScopedClock installed(virtualClock);
        EXPECT_EQ(&platform::clock(), &virtualClock);
    }
    EXPECT_NE(&platform::clock(), &virtualClock);
}

TEST(Clock, AVirtualWaitSleepsToItsTimeAtOnce) {
    platform::VirtualClock virtualClock(100);
    std::mutex lock;
    std::condition_variable wake;
    std::unique_lock held(lock);
    virtualClock.waitUntil(wake, held, 120'500);
    EXPECT_EQ(virtualClock.nowMs(), 121); // whole milliseconds: the wait ends at the first one that reaches it
    EXPECT_EQ(virtualClock.nowUs(), 121'000);
    EXPECT_TRUE(held.owns_lock());
    // 50 ms already lies behind 121 ms, so the clock must not run back.
    virtualClock.waitUntil(wake, held, 50'000);
    EXPECT_EQ(virtualClock.nowMs(), 121);
}
