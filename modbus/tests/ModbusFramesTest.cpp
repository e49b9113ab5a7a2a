/*
 * Checks the bytes the master puts on the line and the rules for packing them. Two tests call the
 * CRC and register helpers directly. The fixture tests send reads through an in-process port to a
 * slave that records what was written, then compare the recorded frames, port events and counters.
 * The slave stays silent unless a test gives it an answer.
 */
#include "modbus/tests/ScriptedSlave.h"

#include "foundation/Crc16.h"

using MODBUS::TRegisters;
using testing_support::withCrc;

namespace {
using MasterFrames = testing_support::MasterOnScriptedLine<>;
}

TEST(ModbusCrc, IsTheModbusCrcWithTheFirstSentByteHigh) {
    const std::string check = "123456789";
    const bVect bytes(check.begin(), check.end());
    EXPECT_EQ(MODBUS::modbusCrc(bytes), 0x374B);
    EXPECT_EQ(MODBUS::modbusCrc(bytes), KELMO::crc16(bytes));
    // No bytes leave the CRC at its starting value.
    EXPECT_EQ(MODBUS::modbusCrc({}), 0xFFFF);
}

TEST(Registers, TwoBytesARegisterHighFirstAndAnOddByteHigh) {
    EXPECT_EQ(TRegisters(bVect{0x12, 0x34, 0x56}), (TRegisters{0x1234, 0x5600}));
    EXPECT_EQ(TRegisters(bVect{0xAB, 0xCD}), (TRegisters{0xABCD}));
    EXPECT_TRUE(TRegisters(bVect{}).empty());
}

// 65000 is 0xFDE8 and goes out as FD E8; the alternative flag changes function 0x03 to 0x33, and
// with it the CRC.
TEST_F(MasterFrames, IdentityRequestsGoOutAsExactFrames) {
    open();
    const struct {
        unsigned short start, count;
        bool alt;
        bVect frame;
    } cases[] = {
        {65000, 8, false, {0x01, 0x03, 0xFD, 0xE8, 0x00, 0x08, 0xF5, 0x94}},
        {65008, 5, false, {0x01, 0x03, 0xFD, 0xF0, 0x00, 0x05, 0xB4, 0x56}},
        {65345, 1, false, {0x01, 0x03, 0xFF, 0x41, 0x00, 0x01, 0xE4, 0x0A}},
        {65000, 8, true, {0x01, 0x33, 0xFD, 0xE8, 0x00, 0x08, 0xB5, 0x90}},
    };
    for (const auto& c : cases) {
        slave.requests.clear();
        master->ReadHoldingRegisters(1, c.start, c.count, c.alt);
        ASSERT_EQ(slave.requests.size(), 1u);
        EXPECT_EQ(slave.requests[0], c.frame) << c.start;
    }
}

TEST_F(MasterFrames, EveryRequestStartsOnEmptyBuffers) {
    open();
    // Time 0 lies before the clock's start at 5000, so these bytes are already waiting when the
    // read begins.
    port->deliver({0x01, 0x03}, 0); // left over from an earlier exchange
    port->clearEvents();
    slave.answerEveryRead();
    EXPECT_EQ(master->ReadHoldingRegisters(1, 7, 1, false), TRegisters{7});
    std::vector<platform::PortEvent::Kind> kinds;
    for (const auto& event : port->events()) kinds.push_back(event.kind);
    using Kind = platform::PortEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::FlushIn, Kind::FlushOut, Kind::FlushOut, Kind::Write}));
}

TEST_F(MasterFrames, BeforeOpeningTheRequestCannotBeSent) {
    EXPECT_TRUE(master->ReadHoldingRegisters(1, 65000, 8, false).empty());
    const auto s = stats();
    EXPECT_EQ(s.sends, 1);
    EXPECT_EQ(s.sendFailures, 1);
    // A failed send counts neither as a transaction nor as a failure in a row.
    EXPECT_EQ(s.transactions, 0);
    EXPECT_EQ(s.failuresInRow, 0);
}
