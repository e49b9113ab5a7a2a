/*
 * Pins the kernel protocol's byte layout with fixed vectors: command trailers, reply checksums and
 * frame lengths.
 */
#include "sim/KernelFraming.h"

#include "SimFixture.h"

using namespace simtest;

TEST(SimKernelFraming, TrailerCarriesTheCommandsCrc) {
    const auto abc = sim::trailerOf({'a', 'b', 'c'});
    EXPECT_EQ(Bytes(abc.begin(), abc.end()), hex("E9 05 08"));
    EXPECT_TRUE(sim::trailerValid(hex("FE 07 1B 00")));
    EXPECT_TRUE(sim::trailerValid(hex("ED 00 00 08 02 00 AA BB 0A 05 18")));
    EXPECT_FALSE(sim::trailerValid(hex("ED 00 00 08 02 00 AA BC 0A 05 18")));
    EXPECT_FALSE(sim::trailerValid(hex("FE 1B 07 00")));
}

TEST(SimKernelFraming, ReplyChecksumRotatesAndXors) {
    EXPECT_EQ(sim::replyChecksum({'a', 'b', 'c'}, 0, 3), 0x8822);
    // Each step rotates the 16-bit sum left by five, then xors the byte: 0xFE becomes 0x1FC0, and
    // 0x10 makes it 0x1FD0.
    EXPECT_EQ(sim::replyChecksum(hex("FE 10"), 0, 2), 0x1FD0);
    EXPECT_EQ(sim::replyChecksum(hex("FE"), 0, 0), 0);
}

TEST(SimKernelFraming, ReplyChecksumStartsAtTheLeadAndLeavesTheLastPayloadByteOut) {
    EXPECT_EQ(sim::kernelReply(0xFE, {}, {140}), hex("FE 8C FE 00"));
    // The sum covers 5A alone, neither EF nor the final 00, and is sent low byte first.
    EXPECT_EQ(sim::kernelReply(0xEF, {0x5A}, {0x00}), hex("EF 5A 00 5A 00"));
    EXPECT_EQ(sim::kernelReply(0xED, {}, {0x01}), hex("ED 01 ED 00"));
}

TEST(SimKernelFraming, FrameLengths) {
    EXPECT_EQ(sim::kernelFrameLength(hex("FE")), 4);
    EXPECT_EQ(sim::kernelFrameLength(hex("EF 00")), 7);
    EXPECT_EQ(sim::kernelFrameLength(hex("ED 00 00 08 02")), 0);
    // Six header bytes, two data bytes (02 00, low byte first) and a three-byte trailer. One byte
    // earlier the length is still unknown, hence 0.
    EXPECT_EQ(sim::kernelFrameLength(hex("ED 00 00 08 02 00")), 11);
    EXPECT_EQ(sim::kernelFrameLength(hex("12")), -1);
}
