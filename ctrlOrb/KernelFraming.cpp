/*
 * Computes the checksums and trailers that frame kernel and boot-ROM messages, and checks that a
 * flash area fits their addresses. The functions keep no state; a command is completed by running
 * the CRC over its bytes and appending the trailer derived from it.
 */
#include "KernelFraming.h"

#include "KernelReply.h"

#include "foundation/Crc16.h"

namespace KELMO::CTRLORB {

namespace {
std::uint16_t rotl5(std::uint16_t x) { return static_cast<std::uint16_t>((x << 5) | (x >> 11)); }
} // namespace

std::uint8_t checksum8(const bVect& bytes) {
    std::uint32_t s = 0;
    for (unsigned char b : bytes) s += b;
    // A byte sum of 0x1FF folds to 0xFF + 0x01 = 256, which takes the carry branch: 257 & 0xFF is
    // 1, so the result is 254.
    const std::uint32_t k = (s & 0xFF) + ((s >> 8) & 0xFF) + ((s >> 16) & 0xFF);
    if (k <= 255) return static_cast<std::uint8_t>(255 - k);
    return static_cast<std::uint8_t>(255 - ((k + 1) & 0xFF));
}

std::uint16_t replyChecksum(const bVect& bytes, std::size_t first, std::size_t end) {
    std::uint16_t c = 0;
    for (std::size_t i = first; i < end && i < bytes.size(); ++i) c = rotl5(c) ^ bytes[i];
    return c;
}

// Each byte equals the low byte left after a rotation, so running replyChecksum's step from c over
// all three ends at zero. For c = 0x1234 they are 0x82, 0x08 and 0x18.
std::uint32_t trailerBytes(std::uint16_t c) {
    std::uint16_t x = rotl5(c);
    const std::uint32_t b0 = x & 0xFF;
    x = rotl5(static_cast<std::uint16_t>(x & 0xFF00));
    const std::uint32_t b1 = x & 0xFF;
    x = rotl5(static_cast<std::uint16_t>(x & 0xFF00));
    const std::uint32_t b2 = x & 0xFF;
    return b0 | (b1 << 8) | (b2 << 16);
}

void appendTrailer(bVect& command) {
    const std::uint32_t t = trailerBytes(KELMO::crc16(command));
    command.push_back(static_cast<unsigned char>(t & 0xFF));
    command.push_back(static_cast<unsigned char>((t >> 8) & 0xFF));
    command.push_back(static_cast<unsigned char>((t >> 16) & 0xFF));
}

std::uint16_t crc16Xmodem(const bVect& bytes) {
    std::uint16_t crc = 0;
    for (unsigned char b : bytes) {
        crc = static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
        crc ^= b;
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) >> 4);
        crc ^= static_cast<std::uint16_t>(crc << 12);
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) << 5);
    }
    return crc;
}

std::size_t replyChecksumEnd(std::size_t replySize) {
    // A 10-byte reply gives 7, so position 6 is the last one covered; a reply shorter than 3 bytes
    // gives an empty range.
    return replySize >= static_cast<std::size_t>(replyChecksumTailExcluded)
               ? replySize - replyChecksumTailExcluded
               : 0;
}

bool withinCommandAddresses(std::uint64_t start, std::uint64_t length) {
    constexpr std::uint64_t addressSpace = std::uint64_t{1} << 24;
    // Subtracting instead of adding avoids overflow, and the first test keeps the subtraction from
    // wrapping. From 0xFFFE00, 512 bytes fit and 513 do not.
    return start < addressSpace && length <= addressSpace - start;
}

} // namespace KELMO::CTRLORB
