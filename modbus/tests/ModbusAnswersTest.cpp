/*
 * Checks how the master judges and times the answers to a register read, using a scripted slave
 * and a virtual clock. A chunk pairs bytes with their arrival time in milliseconds after the
 * request. The first test runs a table of answers, comparing the registers and the complete
 * statistics; the second measures how long a read lasts in silence and with a valid answer.
 */
#include "modbus/tests/ScriptedSlave.h"

using MODBUS::TRegisters;
using testing_support::ScriptedSlave;
using testing_support::withCrc;
using Chunk = ScriptedSlave::Chunk;

namespace {

using MasterAnswers = testing_support::MasterOnScriptedLine<>;

struct AnswerCase {
    const char* what;
    bool alt;
    std::vector<Chunk> answer; // to a read of one register from 65000 of slave 1
    TRegisters registers;
    // Counters that change besides sends and transactions.
    int noAnswers, badCrcs, wrongAddresses, functionErrors, wrongByteCounts, failuresInRow,
        successStreak;
};

// The left operand is taken by value, so joining fragments in the table leaves the shared ones
// unchanged.
bVect operator+(bVect a, const bVect& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The 110 and 111 ms cases mark the edge of the wait. With 10 ms polls, the round begun at 100
// still tests what arrives up to 110; the round begun at 110 reads more bytes but no longer tests
// them. A whole frame at 111 therefore counts as a bad CRC, not as silence.
TEST_F(MasterAnswers, AnswersAreJudgedAsAWhole) {
    const bVect oneRegister = withCrc({0x01, 0x03, 0x02, 0x12, 0x34});
    const bVect part1(oneRegister.begin(), oneRegister.begin() + 2);
    const bVect part2(oneRegister.begin() + 2, oneRegister.begin() + 5);
    // The seven-byte frame splits into 2, 3 and 2 bytes, the last part being the CRC. The first
    // two parts make 5 bytes, enough to be tested as a frame, so stopping there counts as a bad
    // CRC.
    const bVect part3(oneRegister.begin() + 5, oneRegister.end());
    // clang-format off
    // what, alt, answer, registers, then noAnswers, badCrcs, wrongAddresses, functionErrors,
    // wrongByteCounts, failuresInRow, successStreak
    const AnswerCase cases[] = {
        {"one register", false, {{oneRegister}}, {0x1234}, 0, 0, 0, 0, 0, 0, 1},
        {"split across polls", false, {{part1, 3}, {part2, 24}, {part3, 57}}, {0x1234}, 0, 0, 0, 0, 0, 0, 1},
        {"seen at the last test of the wait", false, {{oneRegister, 110}}, {0x1234}, 0, 0, 0, 0, 0, 0, 1},
        {"read after the last test", false, {{oneRegister, 111}}, {}, 0, 1, 0, 0, 0, 1, 0},
        {"silence", false, {}, {}, 1, 0, 0, 0, 0, 1, 0},
        {"too short to test", false, {{{0x01, 0x03, 0x02}}}, {}, 1, 0, 0, 0, 0, 1, 0},
        {"stops half way", false, {{part1 + part2}}, {}, 0, 1, 0, 0, 0, 1, 0},
        {"bad crc", false, {{{0x01, 0x03, 0x02, 0x12, 0x34, 0x00, 0x00}}}, {}, 0, 1, 0, 0, 0, 1, 0},
        {"a byte after the frame", false, {{oneRegister + bVect{0x55}}}, {}, 0, 1, 0, 0, 0, 1, 0},
        {"the last chunk brings a byte more", false, {{part1 + part2, 3}, {part3 + bVect{0x55}, 15}}, {}, 0, 1, 0, 0, 0, 1, 0},
        {"wrong slave", false, {{withCrc({0x02, 0x03, 0x02, 0x12, 0x34})}}, {}, 0, 0, 1, 0, 0, 0, 0},
        {"exception answer", false, {{withCrc({0x01, 0x83, 0x02})}}, {}, 0, 0, 0, 0, 0, 0, 0},
        {"exception answer to the alternative code", true, {{withCrc({0x01, 0xB3, 0x02})}}, {}, 0, 0, 0, 0, 0, 0, 0},
        {"other function", false, {{withCrc({0x01, 0x04, 0x02, 0x12, 0x34})}}, {}, 0, 0, 0, 1, 0, 0, 0},
        {"byte count 5 for 4 bytes", false, {{withCrc({0x01, 0x03, 0x05, 0x12, 0x34, 0x56, 0x78})}},
         {0x1234, 0x5678}, 0, 0, 0, 0, 1, 0, 1},
        {"odd data bytes", false, {{withCrc({0x01, 0x03, 0x03, 0x12, 0x34, 0x56})}}, {0x1234, 0x5600}, 0, 0, 0, 0, 0, 0, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new master for each case, since counters and streaks would otherwise carry over.
        master = std::make_unique<MODBUS::TModbusMaster>();
        open();
        slave.answer = [&c](const bVect&) { return c.answer; };
        EXPECT_EQ(master->ReadHoldingRegisters(1, 65000, 1, c.alt), c.registers);
        MODBUS::TModbusMaster::Statistics expected;
        expected.sends = 1;
        expected.transactions = 1;
        expected.noAnswers = c.noAnswers;
        expected.badCrcs = c.badCrcs;
        expected.wrongAddresses = c.wrongAddresses;
        expected.functionErrors = c.functionErrors;
        expected.wrongByteCounts = c.wrongByteCounts;
        expected.failuresInRow = c.failuresInRow;
        expected.successStreak = c.successStreak;
        // One failure leaves the time-out at its start value: it rises only if at least two
        // failures in a row came before.
        expected.timeout = 100;
        // Compares every field, so sendFailures and baseTimeout must stay 0 too.
        EXPECT_EQ(stats(), expected);
    }
}

TEST_F(MasterAnswers, AnAnswerWaitsAtMostTheTimeoutAndOnePoll) {
    open();
    const std::int64_t before = virtualClock.nowMs();
    master->ReadHoldingRegisters(1, 65000, 8, false);
    const std::int64_t waited = virtualClock.nowMs() - before;
    EXPECT_GE(waited, 100);
    // The loop checks the time taken at the start of the previous round, so one more poll can
    // follow the limit.
    EXPECT_LE(waited, 120);

    // A valid answer is taken the moment it is whole.
    slave.answer = [](const bVect&) { return std::vector<Chunk>{{withCrc({1, 3, 2, 0, 1}), 15}}; };
    const std::int64_t start = virtualClock.nowMs();
    // Braces make a list holding the value 1; parentheses would make one register of value 0.
    EXPECT_EQ(master->ReadHoldingRegisters(1, 65000, 1, false), TRegisters{1});
    // 15 lies between two polls, so this fails if bytes are tested only when a round begins.
    EXPECT_EQ(virtualClock.nowMs() - start, 15);
}
