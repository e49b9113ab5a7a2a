/*
 * Checks how the master adapts its answer time-out to the line. Silent reads lengthen it, runs of
 * good reads shorten it towards a learnt base, and both are followed through the statistics after
 * scripted reads. Virtual time lets hundreds of time-outs pass without real waiting.
 */
#include "modbus/tests/ScriptedSlave.h"

namespace {

using MasterTimeout = testing_support::MasterOnScriptedLine<>;

} // namespace

TEST_F(MasterTimeout, SilenceStretchesTheTimeoutFromTheThirdFailureUpToTheLimit) {
    open();
    std::vector<int> timeouts;
    for (int i = 0; i < 5; ++i) {
        master->ReadHoldingRegisters(1, 65000, 8, false);
        timeouts.push_back(stats().timeout);
    }
    // The first two failures leave 100 alone; from the third on, each adds 5.
    EXPECT_EQ(timeouts, (std::vector<int>{100, 100, 105, 110, 115}));
    EXPECT_EQ(stats().noAnswers, 5);
    EXPECT_EQ(stats().failuresInRow, 5);

    // From 100 to 1000 takes 180 steps of 5, reached at failure 182, so 205 failures run well into
    // the limit.
    for (int i = 0; i < 200; ++i) master->ReadHoldingRegisters(1, 65000, 8, false);
    EXPECT_EQ(stats().timeout, 1000);
    EXPECT_EQ(stats().noAnswers, 205);
    EXPECT_EQ(stats().baseTimeout, 0);

    // The longer time-out is really waited.
    const std::int64_t before = virtualClock.nowMs();
    master->ReadHoldingRegisters(1, 65000, 8, false);
    // Virtual time moves by sleeping, so the difference is what the master waited.
    EXPECT_GE(virtualClock.nowMs() - before, 1000);
}

TEST_F(MasterTimeout, TheBaseIsLearntAfterFiftySuccessesAndTheTimeoutSinksBackToIt) {
    open();
    slave.answerEveryRead();
    for (int i = 0; i < 49; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().baseTimeout, 0);
    master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().baseTimeout, 100);
    EXPECT_EQ(stats().successStreak, 50);

    slave.beSilent();
    for (int i = 0; i < 3; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 105);
    EXPECT_EQ(stats().successStreak, 0);

    slave.answerEveryRead();
    // Above the base, ten successes in a row take off 1 and restart the streak: nine leave 105,
    // the tenth gives 104.
    for (int i = 0; i < 9; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 105);
    master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 104);
    EXPECT_EQ(stats().successStreak, 0);
    // Four more runs of ten bring 104 down to 100.
    for (int i = 0; i < 40; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 100);
    for (int i = 0; i < 20; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 100); // never below the base

    // Opening again starts from 100 but keeps what was learnt.
    slave.beSilent();
    // The successes ended the earlier row, so these four give 100, 100, 105 and 110.
    for (int i = 0; i < 4; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().timeout, 110);
    open();
    EXPECT_EQ(stats().timeout, 100);
    EXPECT_EQ(stats().baseTimeout, 100);
    // Three silent reads earlier and four now: reopening does not clear the counters.
    EXPECT_EQ(stats().noAnswers, 7);
}

TEST_F(MasterTimeout, TheSuccessStreakWrapsAtAThousand) {
    open();
    slave.answerEveryRead();
    for (int i = 0; i < 999; ++i) master->ReadHoldingRegisters(1, 1, 1, false);
    EXPECT_EQ(stats().successStreak, 999);
    master->ReadHoldingRegisters(1, 1, 1, false);
    EXPECT_EQ(stats().successStreak, 0);
    EXPECT_EQ(stats().transactions, 1000);
}

TEST_F(MasterTimeout, AnswersThatAreNotFailedWaitsLeaveTheRowsAlone) {
    open();
    for (int i = 0; i < 2; ++i) master->ReadHoldingRegisters(1, 65000, 1, false);
    // An exception answer: function 0x03 with its top bit set, then exception code 2.
    slave.answer = [](const bVect&) {
        return std::vector<testing_support::ScriptedSlave::Chunk>{{testing_support::withCrc({0x01, 0x83, 0x02})}};
    };
    master->ReadHoldingRegisters(1, 65000, 1, false);
    EXPECT_EQ(stats().failuresInRow, 2);
    slave.beSilent();
    master->ReadHoldingRegisters(1, 65000, 1, false);
    // Had the exception cleared the row, this would still be 100; had it counted as a failure, it
    // would be 110.
    EXPECT_EQ(stats().timeout, 105); // the third failure in a row
}
