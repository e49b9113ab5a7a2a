/*
 * Checks the framing arithmetic of the kernel protocol against fixed values, calling plain
 * functions without a port or a clock.
 */
#include "ctrlOrb/KernelFraming.h"

#include <gtest/gtest.h>

#include <string>

using namespace KELMO::CTRLORB;

namespace {
bVect bytesOf(const std::string& text) { return bVect(text.begin(), text.end()); }
} // namespace

TEST(KernelFraming, Checksum8FoldsTheSum) {
    // The bytes add up to 0x126, folded to 0x26 + 0x01 = 0x27 and inverted to 0xD8.
    EXPECT_EQ(checksum8(bytesOf("abc")), 0xD8);
    EXPECT_EQ(checksum8({}), 0xFF);
    EXPECT_EQ(checksum8({0xFF}), 0x00);
    EXPECT_EQ(checksum8(bVect(256, 0xFF)), 0x00);
    // The sum 0x1FF folds to 0x100, whose carry must be folded again to 0x01 before the inversion.
    EXPECT_EQ(checksum8({0xFF, 0xFF, 0x01}), 0xFE);
}

TEST(KernelFraming, ReplyChecksumRotatesAndXors) {
    const bVect abc = bytesOf("abc");
    EXPECT_EQ(replyChecksum(abc, 0, abc.size()), 0x8822);
    EXPECT_EQ(replyChecksum(abc, 1, 1), 0);
    EXPECT_EQ(replyChecksum({0xFE}, 0, 1), 0x00FE);
    // 0xFE rotated left by five bits is 0x1FC0, and XOR with 0x10 gives 0x1FD0.
    EXPECT_EQ(replyChecksum({0xFE, 0x10}, 0, 2), 0x1FD0);
}

TEST(KernelFraming, TrailerCarriesTheCommandCrc) {
    EXPECT_EQ(trailerBytes(0x4957), 0x0805E9u);
    bVect command = bytesOf("abc");
    appendTrailer(command);
    EXPECT_EQ(command, (bVect{0x61, 0x62, 0x63, 0xE9, 0x05, 0x08}));
    // The closed form of the three rotations, for every value.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        // The 16 bits are spread over three bytes, each used once: 0x4957 gives 0xE9, 0x05 and
        // 0x08.
        const unsigned b0 = ((c & 7) << 5) | (c >> 11);
        const unsigned b1 = (c >> 6) & 0x1F;
        const unsigned b2 = ((c >> 3) & 7) << 2;
        ASSERT_EQ(trailerBytes(static_cast<std::uint16_t>(c)), b0 | (b1 << 8) | (b2 << 16)) << c;
    }
}

TEST(KernelFraming, Crc16XmodemStandardChecks) {
    EXPECT_EQ(crc16Xmodem(bytesOf("123456789")), 0x31C3);
    EXPECT_EQ(crc16Xmodem(bytesOf("abc")), 0x9DD6);
    EXPECT_EQ(crc16Xmodem({}), 0);
}

TEST(KernelFraming, ReplyChecksumLeavesTheLastPayloadByteOut) {
    // Echo, one payload byte, two checksum bytes: covered are positions p .. size - 4.
    EXPECT_EQ(replyChecksumEnd(4), 1u);
    EXPECT_EQ(replyChecksumEnd(5), 2u);
    // A reply too short for the subtraction gives 0 instead of wrapping round.
    EXPECT_EQ(replyChecksumEnd(2), 0u);
}

TEST(KernelFraming, CommandAddressesReachUpToTwentyFourBits) {
    constexpr std::uint64_t top = 0x1000000;
    struct Case {
        std::uint64_t start, length;
        bool within;
    };
    // The end may equal the top, but the start must lie below it even for length 0. In 32 bits the
    // last sum would wrap to 0x100.
    for (const Case c : {Case{0, 0, true}, Case{top - 512, 512, true}, Case{top - 512, 513, false},
                         Case{top - 1, 0, true}, Case{top, 0, false}, Case{0xFFFFFF00, 0x200, false}}) {
        EXPECT_EQ(withinCommandAddresses(c.start, c.length), c.within) << c.start << "+" << c.length;
    }
}
