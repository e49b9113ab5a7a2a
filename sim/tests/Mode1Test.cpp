/*
 * Drives a simulated controller's boot ROM and kernel over a serial port on a virtual clock,
 * checking reply bytes and recorded state. The order of calls matters: SetUp opens the port at the
 * boot rate, secure() sends connect, calibrate and security, and startKernel() adds the jump and
 * then changes the rate, after which kernel commands are answered. The boot ROM answers 46 to the
 * connection, 69 to other accepted frames and 15 to refused ones; the kernel mostly answers 31 or
 * 30.
 */
#include "SimFixture.h"

#include "sim/Mode1Framing.h"

using namespace simtest;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

constexpr int bootRate = 38400;
constexpr int kernelRate = 115200;
constexpr std::uint32_t base = 0x1000;

// Sums from index from up to the end, before the sum itself is appended. Calibrate passes 2, which
// leaves its leading 00 55 out of the sum.
Bytes withSum(Bytes frame, std::size_t from) {
    frame.push_back(sim::foldedChecksum(frame, from, frame.size()));
    return frame;
}

// The header carries its own sum at index 5, data starts at index 6, and the last sum covers
// everything before it, the header's sum included. The address goes low byte first.
Bytes kernelBlock(std::uint16_t address, const Bytes& data) {
    Bytes frame = withSum({0x12, static_cast<unsigned char>(address), static_cast<unsigned char>(address >> 8), 0x00,
                           static_cast<unsigned char>(data.size())},
                          0);
    frame.insert(frame.end(), data.begin(), data.end());
    return withSum(frame, 0);
}

// The 24-bit address goes low byte first and no sum follows: command(0x48, base) is 48 00 10 00.
Bytes command(unsigned char code, std::uint32_t address) {
    return {code, static_cast<unsigned char>(address), static_cast<unsigned char>(address >> 8),
            static_cast<unsigned char>(address >> 16)};
}

// The CRC goes high byte first, unlike the addresses, so a block of 512 bytes makes a frame of
// 514.
Bytes blockFrame(const Bytes& block) {
    Bytes frame = block;
    const auto crc = sim::crcXmodem(block, 0, block.size());
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    frame.push_back(static_cast<unsigned char>(crc));
    return frame;
}

const Bytes connect = hex("00 55 66 77 88");
const Bytes calibrate = withSum(hex("00 55 87 00"), 2);
const Bytes security = withSum(hex("90 00 00 FF 01"), 0);
const Bytes jump = withSum(hex("9F 00 02 00"), 0);

class Mode1Test : public SimFixture {
protected:
    void SetUp() override {
        setup.bootRate = bootRate;
        setup.kernelRate = kernelRate;
        setup.flashBase = base;
        // The bound 0x8300 falls inside the 512-byte block at 0x8200, which a test below uses.
        setup.ranges = {{0x8000, 0x8300}, {0x20000, 0x20400}};
        controller.setMode1(setup);
        openAt(bootRate, platform::Parity::None);
        port->setDtr(true);
        virtualClock.advance(100);
    }

    // A failed ASSERT leaves this helper but not the test that called it.
    void secure() {
        ASSERT_EQ(exchange(connect), hex("46"));
        ASSERT_EQ(exchange(calibrate), hex("69"));
        ASSERT_EQ(exchange(security), hex("69"));
    }

    void startKernel() {
        secure();
        ASSERT_EQ(exchange(jump), hex("69"));
        // The rate changes after the jump's reply has been read, because that reply still comes at
        // the boot rate.
        port->setBaud(kernelRate);
    }

    int count(Request request) const {
        int n = 0;
        for (const auto& e : controller.exchanges()) n += e.request == request;
        return n;
    }

    sim::Mode1Setup setup;
};

} // namespace

TEST_F(Mode1Test, FoldedChecksumAndCrcOfTheProtocol) {
    // 0x61 + 0x62 + 0x63 = 0x126; adding the carry to the low byte gives 0x27, and its complement
    // is 0xD8.
    EXPECT_EQ(sim::foldedChecksum(Bytes{0x61, 0x62, 0x63}, 0, 3), 0xD8);
    EXPECT_EQ(sim::foldedChecksum(Bytes{0xFF, 0xFF, 0x01}, 0, 3), 0xFE);
    EXPECT_EQ(sim::foldedChecksum(Bytes(256, 0xFF), 0, 256), 0x00);
    const std::string digits = "123456789";
    EXPECT_EQ(sim::crcXmodem(Bytes(digits.begin(), digits.end()), 0, 9), 0x31C3);
}

TEST_F(Mode1Test, BootRomGoesThroughItsStagesInOrder) {
    // Nothing but the connection before it is connected.
    EXPECT_EQ(exchange(calibrate), hex("15"));
    EXPECT_EQ(exchange(connect), hex("46"));
    // A refusal leaves the stage where it was: security is too early here, yet calibrate is still
    // accepted next.
    EXPECT_EQ(exchange(security), hex("15"));
    EXPECT_EQ(exchange(calibrate), hex("69"));
    EXPECT_EQ(exchange(kernelBlock(0x200, {1, 2})), hex("15"));
    Bytes badSum = security;
    badSum.back() ^= 1;
    EXPECT_EQ(exchange(badSum), hex("15"));
    EXPECT_EQ(exchange(security), hex("69"));
    EXPECT_EQ(controller.mode1State().bootRom().stage(), sim::BootRomMode1::Stage::Secured);
}

TEST_F(Mode1Test, KernelBlocksGoIntoRamWrappingAt64KiB) {
    secure();
    Bytes full(256);
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<unsigned char>(i);
    // Starting at 0xFF80, 128 bytes reach 0xFFFF and the next one, of value 0x80, lands at address
    // 0.
    const Bytes frame = kernelBlock(0xFF80, full);
    EXPECT_EQ(frame[4], 0x00); // 256 travels as 0
    EXPECT_EQ(frame.size(), 263u);
    EXPECT_EQ(exchange(frame), hex("69"));
    Bytes wrongData = kernelBlock(0x0400, {1, 2, 3});
    // Index 7 is the second data byte, so the header's sum still holds and the final one fails.
    wrongData[7] ^= 0xFF;
    EXPECT_EQ(exchange(wrongData), hex("15"));

    const auto state = controller.mode1State();
    EXPECT_EQ(state.bootRom().ram(0xFF80, 256), full);
    EXPECT_EQ(state.bootRom().ram(0x0000, 1), hex("80"));
    // A refused block is recorded too, with stored false.
    ASSERT_EQ(state.bootRom().blocks().size(), 2u);
    EXPECT_EQ(state.bootRom().blocks()[0].length, 256);
    EXPECT_TRUE(state.bootRom().blocks()[0].stored);
    EXPECT_FALSE(state.bootRom().blocks()[1].stored);
}

TEST_F(Mode1Test, LateJumpAnswersTheJumpsResentMeanwhile) {
    secure();
    // The first jump's reply is due at 200 ms. The second jump goes out at 50 ms, while that reply
    // is pending, and both answers are there by 350 ms.
    controller.addFault({.on = Request::Boot1Jump, .kind = FaultKind::Delay, .nth = 1, .times = 1, .ms = 200});
    port->write(jump);
    virtualClock.advance(50);
    port->write(jump);
    virtualClock.advance(300);
    EXPECT_EQ(port->takeAvailable(), hex("69 69"));
    // After the hand-over the boot ROM hears nothing more.
    port->setBaud(bootRate);
    EXPECT_TRUE(exchange(jump).empty());
    EXPECT_EQ(count(Request::Boot1Jump), 2);
}

TEST_F(Mode1Test, KernelThatStartsLateAnswersEveryHandshakeItGot) {
    secure();
    controller.addFault({.on = Request::Boot1Jump, .kind = FaultKind::LateStart, .ms = 500});
    ASSERT_EQ(exchange(jump), hex("69"));
    port->setBaud(kernelRate);
    // Handshakes sent before the kernel starts are held rather than dropped, so three of them
    // bring three 31 once the 500 ms are over.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(exchange(hex("E8")).empty()) << i;
    virtualClock.advance(300);
    EXPECT_EQ(port->takeAvailable(), hex("31 31 31"));
    EXPECT_EQ(exchange(hex("E8")), hex("31"));
}

TEST_F(Mode1Test, BlankCheckEraseWriteAndReadBack) {
    setup.flashFill = 0x00;
    setup.eraseMs = 400;
    setup.readLead = 3;
    setup.readTail = 2;
    // The changed setup is handed over again before the kernel starts. A fill of 0x00 makes the
    // first blank check answer 34 instead of 31.
    controller.setMode1(setup);
    startKernel();
    EXPECT_EQ(exchange(command(0x48, base)), hex("34"));
    // An erase must name the flash base itself; one byte further is refused at once.
    EXPECT_EQ(exchange(command(0x38, base + 1)), hex("30"));
    EXPECT_TRUE(exchange(command(0x38, base)).empty()); // still erasing
    virtualClock.advance(400);
    EXPECT_EQ(port->takeAvailable(), hex("31"));
    EXPECT_EQ(exchange(command(0x48, base)), hex("31"));

    Bytes block(512);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 3);
    // The second block of range 0 starts below its bound and runs past it.
    EXPECT_EQ(exchange(command(0x08, 0x8200)), hex("31"));
    EXPECT_EQ(exchange(blockFrame(block)), hex("31"));
    const Bytes reply = exchange(command(0x28, 0x8200));
    // Three lead bytes, the status, 512 data bytes with their CRC, two tail bytes and the closing
    // 31 make 521.
    ASSERT_EQ(reply.size(), 3u + 1 + 514 + 2 + 1);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), hex("55 55 55 31"));
    EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 4 + 512), block);
    const Bytes frame = blockFrame(block);
    EXPECT_EQ(Bytes(reply.begin() + 516, reply.end()), Bytes({frame[512], frame[513], 0x55, 0x55, 0x31}));
    // Blocks outside the flash are neither written nor read.
    EXPECT_EQ(exchange(command(0x08, 0x8400)), hex("30"));
    EXPECT_TRUE(exchange(command(0x28, 0x7E00)).empty());
}

TEST_F(Mode1Test, NorFlashOnlyClearsBits) {
    startKernel();
    Bytes block(512, 0xF0);
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    EXPECT_EQ(exchange(blockFrame(block)), hex("31"));
    // The same data again is accepted; a bit back to 1 is not.
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    EXPECT_EQ(exchange(blockFrame(block)), hex("31"));
    // 0xF1 needs bit 0 to go from 0 back to 1. The command is still accepted; the refusal comes
    // after the data.
    block[7] = 0xF1;
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    EXPECT_EQ(exchange(blockFrame(block)), hex("30"));
    // A wrong CRC is refused too.
    Bytes wrongCrc = blockFrame(Bytes(512, 0x00));
    // Zeros could be written over 0xF0, so the CRC is the sole reason for this refusal.
    wrongCrc.back() ^= 1;
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    EXPECT_EQ(exchange(wrongCrc), hex("30"));

    const auto flash = controller.mode1State().flash();
    EXPECT_EQ(flash.read(0x8000, 512), Bytes(512, 0xF0));
    // The repeated identical block counts as a write; the two refused ones do not.
    EXPECT_EQ(flash.writes().size(), 2u);
}

TEST_F(Mode1Test, WriteCommandIsForgottenAfterASilence) {
    startKernel();
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    virtualClock.advance(200);
    // Now a handshake is a handshake again, not the start of a block.
    EXPECT_EQ(exchange(hex("E8")), hex("31"));
}

TEST_F(Mode1Test, ReadAndWriteFaults) {
    startKernel();
    // The write still answers 31 although cell 5 stays at 0xFF, so the failure shows up only on
    // reading back.
    controller.addFault({.on = Request::Kernel1Data, .kind = FaultKind::StuckByte, .nth = 1, .times = 1, .index = 5});
    controller.addFault({.on = Request::Kernel1Read, .kind = FaultKind::NoClosing, .nth = 1, .times = 1});
    controller.addFault(
        {.on = Request::Kernel1Read, .kind = FaultKind::TrailingByte, .nth = 2, .times = 1, .value = 0x31});
    EXPECT_EQ(exchange(command(0x08, 0x8000)), hex("31"));
    EXPECT_EQ(exchange(blockFrame(Bytes(512, 0x00))), hex("31"));
    const Bytes noClosing = exchange(command(0x28, 0x8000));
    ASSERT_EQ(noClosing.size(), 515u);
    EXPECT_EQ(noClosing[1 + 5], 0xFF); // the cell that did not take its write
    const Bytes trailing = exchange(command(0x28, 0x8000));
    // Status, 514 bytes of data and CRC, the closing 31 and one extra 0x31 make 517; without
    // closing and extra it is 515.
    ASSERT_EQ(trailing.size(), 517u);
    EXPECT_EQ(Bytes(trailing.end() - 2, trailing.end()), hex("31 31"));
}
