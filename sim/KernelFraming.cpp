/*
 * Measures kernel commands, checks their trailers and builds checksummed replies. A command has to
 * be cut to its measured length before its trailer is checked, because the trailer is taken from
 * the frame's end. The functions keep no state between calls.
 */
#include "KernelFraming.h"

#include "ctrlOrb/KernelReply.h"
#include "foundation/Crc16.h"

#include <algorithm>

namespace sim {

// A CRC of 0x1234 travels as 82 08 18.
std::array<unsigned char, 3> trailerOf(const Bytes& command) {
    const unsigned c = KELMO::crc16(command);
    // Bits 0-2 and 11-15 travel in the first byte, 6-10 in the second, 3-5 in the third.
    return {static_cast<unsigned char>(((c & 0x07) << 5) | (c >> 11)),
            static_cast<unsigned char>((c >> 6) & 0x1F),
            static_cast<unsigned char>(((c >> 3) & 0x07) << 2)};
}

bool trailerValid(const Bytes& frame) {
    if (frame.size() < 4) return false;
    const Bytes command(frame.begin(), frame.end() - 3);
    const auto trailer = trailerOf(command);
    return std::equal(trailer.begin(), trailer.end(), frame.end() - 3);
}

std::uint16_t replyChecksum(const Bytes& bytes, std::size_t begin, std::size_t end) {
    std::uint16_t c = 0;
    // The cast drops the bits shifted out at the top, and c >> 11 brings them back at the bottom.
    // FE 80 gives 0x00FE, then 0x1FC0 ^ 0x80 = 0x1F40.
    for (std::size_t i = begin; i < end && i < bytes.size(); ++i)
        c = static_cast<std::uint16_t>(((c << 5) | (c >> 11)) ^ bytes[i]);
    return c;
}

Bytes kernelReply(unsigned char code, const Bytes& lead, const Bytes& payload) {
    Bytes reply;
    reply.reserve(1 + lead.size() + payload.size() + 2);
    reply.push_back(code);
    reply.insert(reply.end(), lead.begin(), lead.end());
    reply.insert(reply.end(), payload.begin(), payload.end());
    const std::size_t finalSize = reply.size() + 2;
    const std::size_t p = lead.size();
    const std::size_t tail = static_cast<std::size_t>(KELMO::CTRLORB::replyChecksumTailExcluded);
    // The end is counted in the finished reply, including the two checksum bytes not yet appended.
    const std::size_t end = finalSize > tail ? finalSize - tail : 0;
    const std::uint16_t c = replyChecksum(reply, p, end);
    reply.push_back(static_cast<unsigned char>(c & 0xFF));
    reply.push_back(static_cast<unsigned char>(c >> 8));
    return reply;
}

int kernelFrameLength(const Bytes& buffer) {
    if (buffer.empty()) return 0;
    switch (buffer[0]) {
    // Fixed lengths are returned even while the buffer is shorter, so the caller must compare them
    // with its size.
    case kernelInfo: return 1 + 3;
    case kernelErase: return 4 + 3;
    case kernelWrite:
        if (buffer.size() < 6) return 0;
        // Length bytes 10 01 mean 272 data bytes and a frame of 281.
        return 6 + (buffer[4] | buffer[5] << 8) + 3;
    default: return -1;
    }
}

} // namespace sim
