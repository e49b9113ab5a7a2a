/*
 * Pins both checksums to fixed results, so a changed table, start value or byte order shows.
 */
#include "foundation/Crc16.h"
#include "foundation/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
bVect bytesOf(const char* text) { return bVect(text, text + std::strlen(text)); }
} // namespace

TEST(Checksum, Crc32CheckValues) {
    const bVect digits = bytesOf("123456789");
    EXPECT_EQ(KELMO::crc32(digits.data(), 9, 0xFFFFFFFF), 0xCBF43926u);
    const bVect abc = bytesOf("abc");
    EXPECT_EQ(KELMO::crc32(abc.data(), 3, 0xFFFFFFFF), 0x352441C2u);
    // No bytes leave the start value 0xFFFFFFFF, whose final inversion gives 0.
    EXPECT_EQ(KELMO::crc32(nullptr, 0, 0xFFFFFFFF), 0u);
    EXPECT_EQ(KELMO::crc32Table[1], 0x77073096u);
}

TEST(Checksum, Crc16ReturnsTheRegisterWithItsBytesExchanged) {
    EXPECT_EQ(KELMO::crc16(bytesOf("123456789")), 0x374B); // register 0x4B37
    EXPECT_EQ(KELMO::crc16(bytesOf("abc")), 0x4957);
    EXPECT_EQ(KELMO::crc16(bVect{}), 0xFFFF);
    // A Modbus request: the exchanged bytes read C5 CD, the order they take on the wire.
    EXPECT_EQ(KELMO::crc16(bVect{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xC5CD);
}
