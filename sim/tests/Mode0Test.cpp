/*
 * Walks the mode 0 download as a programmer would: sync with the boot ROM, load blocks into RAM,
 * start the kernel, then ask it for information, erases and writes. The two stages listen at
 * different rates and only while DTR holds programming mode, so a test must start the kernel and
 * change its own rate before it sends kernel commands. Results are checked twice, in the reply
 * bytes and in the controller's RAM or flash.
 */
#include "SimFixture.h"

#include "sim/KernelFraming.h"

using namespace simtest;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

constexpr int bootRate = 9600;
constexpr int kernelRate = 57600;
constexpr std::uint32_t base = 0x080000;

// Builds a boot ROM block: 00, address and length high byte first, the data, and the sum of all of
// it modulo 256. AA BB at 0x1000 adds up to 0x177, so the last byte is 77.
Bytes ramBlock(std::uint16_t address, const Bytes& data) {
    // Reserved before it is filled: the optimiser otherwise warns of a copy out of bounds.
    Bytes frame;
    frame.reserve(5 + data.size() + 1);
    frame.assign({0x00, static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address & 0xFF),
                  static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size() & 0xFF)});
    frame.insert(frame.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (auto b : frame) sum += b;
    frame.push_back(static_cast<unsigned char>(sum));
    return frame;
}

Bytes framed(Bytes command) {
    const auto trailer = sim::trailerOf(command);
    command.insert(command.end(), trailer.begin(), trailer.end());
    return command;
}

// Here the address goes low byte first, unlike in a RAM block. The length's high byte is fixed at
// zero, so data of more than 255 bytes would be announced with a wrong length.
Bytes writeCommand(std::uint32_t address, const Bytes& data) {
    Bytes command{0xED, static_cast<unsigned char>(address), static_cast<unsigned char>(address >> 8),
                  static_cast<unsigned char>(address >> 16), static_cast<unsigned char>(data.size()), 0x00};
    command.insert(command.end(), data.begin(), data.end());
    return framed(command);
}

const Bytes syncFrame = hex("18");
const Bytes startFrame = hex("40 00 00 00 00");
const Bytes info = hex("FE 07 1B 00");
// The address bytes 00 00 08 are the flash base 0x080000.
const Bytes erase = hex("EF 00 00 08 C6 14 18");
const Bytes writeAaBb = hex("ED 00 00 08 02 00 AA BB 0A 05 18");
const Bytes ok = hex("ED 00 ED 00");
// Only the status differs from ok. The checksum stays ED 00 because it leaves the last payload
// byte out.
const Bytes refused = hex("ED 01 ED 00");

class Mode0Test : public SimFixture {
protected:
    void SetUp() override {
        sim::Mode0Setup setup;
        setup.bootRate = bootRate;
        setup.kernelRate = kernelRate;
        setup.frameSize = 140;
        setup.flashBase = base;
        // Offsets from the base, with a gap from 0x100 to 0x1FF that belongs to no block.
        setup.blocks = {{0, 0x100}, {0x200, 0x100}};
        // Differs from the erased value FF, so an erase shows and untouched bytes can be told from
        // erased ones.
        setup.flashFill = 0x00;
        controller.setMode0(setup);
        openAt(bootRate, platform::Parity::None);
        port->setDtr(true);
        virtualClock.advance(100);
    }

    // The start is acknowledged at the boot rate and only then does the port follow to the
    // kernel's. A failed ASSERT leaves this helper alone, not the calling test, which then goes on
    // at the old rate.
    void startKernel() {
        ASSERT_EQ(exchange(startFrame), hex("40"));
        port->setBaud(kernelRate);
    }
};

} // namespace

TEST_F(Mode0Test, BootRomSyncsAndStoresRamBlocksWithTheirSum) {
    EXPECT_EQ(exchange(syncFrame), hex("11"));
    EXPECT_EQ(ramBlock(0x1000, {0xAA, 0xBB}), hex("00 10 00 00 02 AA BB 77"));
    EXPECT_EQ(exchange(ramBlock(0x1000, {0xAA, 0xBB})), hex("01"));
    EXPECT_EQ(controller.ram(0x1000, 2), hex("AA BB"));

    Bytes badSum = ramBlock(0x2000, {0x11});
    badSum.back() ^= 1;
    EXPECT_EQ(exchange(badSum), hex("15"));
    EXPECT_EQ(controller.ram(0x2000, 1), hex("00"));
    ASSERT_EQ(controller.ramBlocks().size(), 2u);
    // A block with a bad sum is still recorded, but marked as not stored.
    EXPECT_FALSE(controller.ramBlocks()[1].stored);
}

TEST_F(Mode0Test, AKernelOfTenThousandBytesInThreeBlocksWrapsTheRam) {
    Bytes kernel(10000);
    // The pattern repeats every 256 bytes and 4095 is not a multiple of that, so neighbouring
    // blocks begin with different bytes and a misplaced one would show.
    for (std::size_t i = 0; i < kernel.size(); ++i) kernel[i] = static_cast<unsigned char>(i * 7 + 3);
    std::uint16_t address = 0xF000;
    for (std::size_t at = 0; at < kernel.size(); at += 4095) {
        const std::size_t n = std::min<std::size_t>(4095, kernel.size() - at);
        ASSERT_EQ(exchange(syncFrame), hex("11"));
        ASSERT_EQ(exchange(ramBlock(address, Bytes(kernel.begin() + at, kernel.begin() + at + n)), 5000), hex("01"));
        // The 16-bit address wraps: 0xF000 + 4095 is 0xFFFF, and another 4095 gives 0x0FFE for the
        // last 1810 bytes.
        address = static_cast<std::uint16_t>(address + n);
    }
    EXPECT_EQ(controller.ram(0xF000, kernel.size()), kernel);
    const auto blocks = controller.ramBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].address, 0xFFFF);
    EXPECT_EQ(blocks[2].address, static_cast<std::uint16_t>(0xF000 + 8190));
    EXPECT_EQ(blocks[2].length, 1810);
    startKernel();
    EXPECT_TRUE(controller.kernelRunning());
}

TEST_F(Mode0Test, TheBootRomHearsOnlyItsRateInProgrammingMode) {
    port->setBaud(kernelRate);
    EXPECT_TRUE(exchange(syncFrame).empty());
    port->setBaud(bootRate);
    port->setDtr(false);
    EXPECT_TRUE(exchange(syncFrame).empty());
    port->setDtr(true);
    EXPECT_EQ(exchange(syncFrame), hex("11"));
}

TEST_F(Mode0Test, KernelAnswersInformationEraseAndWrites) {
    startKernel();
    // 8C is the frame size 140 from the setup.
    EXPECT_EQ(exchange(info), hex("FE 8C FE 00"));
    EXPECT_EQ(exchange(erase), hex("EF 00 00 00 00"));
    // The command named the base, yet the second block is erased too: one erase clears all the
    // blocks and counts once.
    EXPECT_EQ(controller.flash().block(1), Bytes(0x100, 0xFF));
    EXPECT_EQ(exchange(writeAaBb), ok);
    Bytes chunk(128);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i);
    // 0x280 + 128 is 0x300, so the chunk ends exactly at the block's end.
    EXPECT_EQ(exchange(writeCommand(base + 0x280, chunk)), ok);

    const sim::Flash flash = controller.flash();
    EXPECT_EQ(flash.read(base, 3), hex("AA BB FF"));
    EXPECT_EQ(flash.read(base + 0x280, 128), chunk);
    EXPECT_EQ(flash.erases(), 1);
    ASSERT_EQ(flash.writes().size(), 2u);
    EXPECT_EQ(flash.writes()[1].address, base + 0x280);
}

TEST_F(Mode0Test, KernelRefusesWhatItCannotDo) {
    startKernel();
    Bytes badTrailer = writeAaBb;
    badTrailer.back() ^= 1;
    EXPECT_EQ(exchange(badTrailer), refused);
    EXPECT_EQ(exchange(writeCommand(base + 0x1F0, Bytes(0x20, 1))), refused); // from the gap into block 1
    EXPECT_EQ(exchange(writeCommand(base, Bytes(129, 1))), refused);          // beyond F - 12 data bytes
    EXPECT_EQ(exchange(writeCommand(base, Bytes(128, 1))), ok);
    // 0x090000 lies outside the flash: the status byte is 1, and the checksum does not cover it.
    EXPECT_EQ(exchange(framed(hex("EF 00 00 09"))), hex("EF 00 01 00 00"));
    Bytes badInfo = info;
    badInfo.back() ^= 4;
    // An information request with a bad trailer gets silence, whereas a write with one gets a
    // refusal.
    EXPECT_TRUE(exchange(badInfo).empty());
    EXPECT_EQ(exchange(writeCommand(base + 0x300, {})), ok); // empty write at the end of a block
    EXPECT_EQ(controller.flash().read(base + 0x200, 1), hex("00")); // the refused write left block 1 alone
}

TEST_F(Mode0Test, KernelHearsOnlyItsRateAndStopsWhenProgrammingModeEnds) {
    startKernel();
    port->setBaud(bootRate);
    EXPECT_TRUE(exchange(info).empty());
    port->setBaud(kernelRate);
    EXPECT_FALSE(exchange(info).empty());
    // Dropping DTR ends the kernel for good. Raising it again brings back the boot ROM, at the
    // boot rate.
    port->setDtr(false);
    port->setDtr(true);
    EXPECT_FALSE(controller.kernelRunning());
    EXPECT_TRUE(exchange(info).empty());
    port->setBaud(bootRate);
    EXPECT_EQ(exchange(syncFrame), hex("11"));
}

TEST_F(Mode0Test, BootRomFaults) {
    controller.addFault({Request::BootSync, FaultKind::Drop, 1, 1});
    controller.addFault({Request::BootBlock, FaultKind::Nak, 2, 1});
    controller.addFault({Request::BootBlock, FaultKind::Drop, 3, 1});
    EXPECT_TRUE(exchange(syncFrame).empty());
    EXPECT_EQ(exchange(syncFrame), hex("11"));
    EXPECT_EQ(exchange(ramBlock(0, {1})), hex("01"));
    EXPECT_EQ(exchange(ramBlock(1, {2})), hex("15"));
    EXPECT_TRUE(exchange(ramBlock(2, {3})).empty());
    EXPECT_EQ(exchange(ramBlock(3, {4})), hex("01"));
    // The refused block at address 1 was not stored, but the one at 2 was: dropping its answer
    // does not undo the work.
    EXPECT_EQ(controller.ram(0, 4), hex("01 00 03 04"));
}

TEST_F(Mode0Test, KernelFaults) {
    startKernel();
    struct Case {
        Fault fault;
        Bytes request;
        Bytes expected;
    };
    // WrongChecksum inverts the low byte, FE to 01. WrongEcho computes the sum over the wrong
    // echo, so the reply is consistent in itself and only the first byte gives it away. The -1 of
    // Corrupt lands on the last byte, turning 00 into 0F.
    const Case cases[] = {
        {{Request::Kernel, FaultKind::WrongChecksum}, info, hex("FE 8C 01 00")},
        {{Request::Kernel, FaultKind::WrongEcho}, writeAaBb, hex("12 00 12 00")},
        {{Request::Kernel, FaultKind::Drop}, info, {}},
        {{Request::KernelErase, FaultKind::Refuse}, erase, hex("EF 00 01 00 00")},
        {{Request::Kernel, FaultKind::Corrupt, 1, 0, 0, -1, 0x0F}, info, hex("FE 8C FE 0F")},
    };
    for (const auto& c : cases) {
        controller.clearFaults();
        controller.addFault(c.fault);
        EXPECT_EQ(exchange(c.request), c.expected) << static_cast<int>(c.fault.kind);
    }
    // The refused erase did not reach the flash.
    EXPECT_EQ(controller.flash().erases(), 0);
}

TEST_F(Mode0Test, RefusingTheKthWriteLeavesTheFlashAsItWas) {
    startKernel();
    controller.addFault({Request::KernelWrite, FaultKind::Refuse, 2, 1});
    EXPECT_EQ(exchange(writeCommand(base, {1})), ok);
    EXPECT_EQ(exchange(writeCommand(base + 1, {2})), refused);
    EXPECT_EQ(exchange(writeCommand(base + 2, {3})), ok);
    // The middle byte keeps the fill value 00, and the third write is accepted as usual.
    EXPECT_EQ(controller.flash().read(base, 3), hex("01 00 03"));
}

TEST_F(Mode0Test, LateAndSplitRepliesArriveWhenTheySay) {
    startKernel();
    // No latency and no wire time, so the whole wait comes from the faults.
    controller.setPacing({0, false});
    controller.addFault({.on = Request::KernelInfo, .kind = FaultKind::Delay, .nth = 1, .times = 1, .ms = 6000});
    port->write(info);
    virtualClock.advance(5999);
    EXPECT_TRUE(port->takeAvailable().empty());
    virtualClock.advance(1);
    EXPECT_EQ(port->takeAvailable(), hex("FE 8C FE 00"));

    // The first byte comes at once and the other three 40 ms later.
    controller.addFault({.on = Request::KernelInfo, .kind = FaultKind::Split, .ms = 40, .index = 1});
    port->write(info);
    EXPECT_EQ(port->takeAvailable(), hex("FE"));
    virtualClock.advance(39);
    EXPECT_TRUE(port->takeAvailable().empty());
    virtualClock.advance(1);
    EXPECT_EQ(port->takeAvailable(), hex("8C FE 00"));
}

TEST_F(Mode0Test, EraseTakesItsTimeAndRepliesFollowTheWire) {
    sim::Mode0Setup setup;
    setup.bootRate = bootRate;
    setup.kernelRate = kernelRate;
    setup.flashBase = base;
    setup.blocks = {{0, 0x100}};
    setup.eraseMs = 300;
    controller.setMode0(setup);
    controller.setPacing({0, true});
    startKernel();
    port->write(erase); // 7 bytes + 5 bytes at 57600: 2.1 ms
    // 300 ms of erasing plus 2.08 ms on the wire rounds up to 303, so 302 is still too early.
    virtualClock.advance(302);
    EXPECT_TRUE(port->takeAvailable().empty());
    virtualClock.advance(1);
    EXPECT_EQ(port->takeAvailable().size(), 5u);
}
