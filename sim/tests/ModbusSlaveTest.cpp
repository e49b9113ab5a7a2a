/*
 * Exercises the controller's Modbus side by sending raw request frames and comparing the answers
 * byte for byte. Each test starts with a known identity and a port opened at the slave's line
 * settings; faults and pacing are then set on the controller before the request they should
 * affect. The controller also records every exchange, which the tests use to check due times that
 * the port alone does not show.
 */
#include "SimFixture.h"

#include "platform/PlatformError.h"

using namespace simtest;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

// Register 65000, eight registers: 16 bytes of name, so the answer is 3 + 16 + 2 = 21 bytes with
// the unused tail zero.
const Bytes readName = hex("01 03 FD E8 00 08 F5 94");
// Five registers from 65008, directly behind the name's last one, 65007.
const Bytes readFamily = hex("01 03 FD F0 00 05 B4 56");
const Bytes readValue = hex("01 03 FF 41 00 01 E4 0A");
const Bytes nameAnswer = hex("01 03 10 4B 56 2D 31 30 30 30 2D 41 42 43 00 00 00 00 00 FD 19");
// The identity's number 0x1234, high byte first as Modbus registers are sent.
const Bytes valueAnswer = hex("01 03 02 12 34 B5 33");

class ModbusSlaveTest : public SimFixture {
protected:
    void SetUp() override {
        controller.setIdentity({"KV-1000-ABC", "FAM01", 0x1234});
        openForModbus();
    }
};

} // namespace

TEST_F(ModbusSlaveTest, AnswersTheThreeIdentityReadsByteExact) {
    EXPECT_EQ(exchange(readName), nameAnswer);
    EXPECT_EQ(exchange(readFamily), hex("01 03 0A 46 41 4D 30 31 00 00 00 00 00 0B A5"));
    EXPECT_EQ(exchange(readValue), valueAnswer);

    const auto record = controller.exchanges();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].request, Request::Modbus);
    EXPECT_EQ(record[0].bytes, readName);
    EXPECT_EQ(record[2].reply, valueAnswer);
}

TEST_F(ModbusSlaveTest, RepliesArriveAfterLatencyAndWireTime) {
    controller.setPacing({5, true});
    // Start, 8 data, parity and stop bit: 11 bits a byte. The 8-byte request
    // takes 4.58 ms at 19200, the 7-byte answer 4.01 ms: 13.59 ms in all.
    port->write(readValue);
    // The due time is rounded up to a whole millisecond: 13.59 becomes 14, so nothing may be there
    // at 13.
    virtualClock.advance(13);
    EXPECT_TRUE(port->takeAvailable().empty());
    virtualClock.advance(1);
    EXPECT_EQ(port->takeAvailable(), valueAnswer);
    EXPECT_EQ(controller.exchanges().at(0).dueMs, 1000 + 14);

    // Two stop bits make 12 bits a byte: 5 + 5.00 + 4.38 ms.
    port->setStopBits(2);
    port->write(readValue);
    // 14.38 ms rounds up to 15, counted from the 1014 the clock has reached.
    EXPECT_EQ(controller.exchanges().at(1).dueMs, 1014 + 15);
}

TEST_F(ModbusSlaveTest, EachFaultModeShapesTheAnswer) {
    struct Case {
        FaultKind kind;
        Bytes expected;
        bool crcValid; // as a master tests the whole buffer
    };
    // WrongSlave and ExceptionAnswer carry a fitting CRC, so a master has to look at the address
    // and function bytes to notice them. BadCrc inverts the last byte, 33 to CC. TrailingByte
    // leaves the frame itself intact but spoils a check over the whole buffer.
    const Case cases[] = {
        {FaultKind::Drop, {}, false},
        {FaultKind::WrongSlave, hex("02 03 02 12 34 F1 33"), true},
        {FaultKind::BadCrc, hex("01 03 02 12 34 B5 CC"), false},
        {FaultKind::TrailingByte, hex("01 03 02 12 34 B5 33 FF"), false},
        {FaultKind::ExceptionAnswer, hex("01 83 04 40 F3"), true},
    };
    for (const auto& c : cases) {
        // Without this the previous case's fault could still act on this request.
        controller.clearFaults();
        controller.addFault({Request::Modbus, c.kind});
        const Bytes answer = exchange(readValue);
        EXPECT_EQ(answer, c.expected) << static_cast<int>(c.kind);
        EXPECT_EQ(sim::modbusCrcValid(answer), c.crcValid) << static_cast<int>(c.kind);
    }
}

TEST_F(ModbusSlaveTest, ShortNameAndPartialAnswersServeTheIdentityReadCases) {
    controller.addFault({.on = Request::Modbus, .kind = FaultKind::ShortName});
    // registerStart narrows the fault to reads that begin at the family, so the name and value
    // reads are still answered.
    controller.addFault({.on = Request::Modbus, .kind = FaultKind::Drop, .registerStart = sim::familyRegister});
    EXPECT_EQ(exchange(readName), hex("01 03 10 4B 56 00 00 00 00 00 00 00 00 00 00 00 00 00 00 44 A0"));
    EXPECT_TRUE(exchange(readFamily).empty());
    EXPECT_EQ(exchange(readValue), valueAnswer);
}

TEST_F(ModbusSlaveTest, AFaultActsOnTheChosenMatchesOnly) {
    // Counting starts at the first match: requests 2 and 3 are dropped, 1 and 4 are answered.
    controller.addFault({.on = Request::Modbus, .kind = FaultKind::Drop, .nth = 2, .times = 2});
    EXPECT_EQ(exchange(readValue), valueAnswer);
    EXPECT_TRUE(exchange(readValue).empty());
    EXPECT_TRUE(exchange(readValue).empty());
    EXPECT_EQ(exchange(readValue), valueAnswer);
}

TEST_F(ModbusSlaveTest, AnswersBadRequestsWithExceptions) {
    auto framed = [](const std::string& text) {
        Bytes frame = hex(text);
        sim::appendModbusCrc(frame);
        return frame;
    };
    // An exception answer repeats the function with 0x80 added, then a code: 02 for an address
    // outside the registers, 03 for a bad count, 01 for an unsupported function.
    EXPECT_EQ(exchange(framed("01 03 FD F2 00 05")), framed("01 83 02")); // 65010..65014: past the family
    EXPECT_EQ(exchange(framed("01 03 FF 41 00 00")), framed("01 83 03"));
    EXPECT_EQ(exchange(framed("01 06 FF 41 00 01")), framed("01 86 01"));
    // One read may span both texts: 65007 is still zero padding of the name, 65008 holds the F and
    // A of the family.
    EXPECT_EQ(exchange(framed("01 03 FD EF 00 02")), hex("01 03 04 00 00 46 41 08 63")); // name end, family start
}

TEST_F(ModbusSlaveTest, IgnoresFramesNotForIt) {
    Bytes badCrc = readValue;
    badCrc.back() ^= 1;
    EXPECT_TRUE(exchange(badCrc, 200).empty());
    Bytes otherSlave = hex("02 03 FF 41 00 01");
    sim::appendModbusCrc(otherSlave);
    EXPECT_TRUE(exchange(otherSlave).empty());
    // The ignored frames leave nothing behind that would spoil the next valid one.
    EXPECT_EQ(exchange(readValue), valueAnswer);
}

TEST_F(ModbusSlaveTest, AnswersOnlyAtItsLineSettingsAndInRunMode) {
    // One setting is wrong at a time and is put back before the next, so each silence has a single
    // cause.
    port->setParity(platform::Parity::None);
    EXPECT_TRUE(exchange(readValue).empty());
    port->setParity(platform::Parity::Even);
    port->setBaud(9600);
    EXPECT_TRUE(exchange(readValue).empty());
    port->setBaud(19200);
    port->setDtr(true); // line type 0: programming mode
    EXPECT_TRUE(exchange(readValue).empty());
    port->setDtr(false);
    EXPECT_EQ(exchange(readValue), valueAnswer);
}
