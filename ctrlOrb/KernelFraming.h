#pragma once

#include "foundation/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace KELMO::CTRLORB {

// Folded 8-bit checksum of the mode 1 boot-ROM frames.
std::uint8_t checksum8(const bVect& bytes);

// Rotate-left-5-and-XOR checksum that ends every mode 0 kernel reply, over
// bytes[first, end).
std::uint16_t replyChecksum(const bVect& bytes, std::size_t first, std::size_t end);

// The three trailer bytes of a kernel command for the command's CRC c, as
// b0 + 256 * b1 + 65536 * b2.
std::uint32_t trailerBytes(std::uint16_t c);

// Appends the trailer of the command's CRC-16/MODBUS.
void appendTrailer(bVect& command);

// CRC-16/XMODEM: polynomial 0x1021, start 0, no reflection, no final XOR.
std::uint16_t crc16Xmodem(const bVect& bytes);

// The kernel commands of modes 0 and 1 carry flash addresses in three bytes:
// an area is addressed as it is only when it lies wholly below 2^24 (it may
// end exactly there). Beyond, its bytes would be written to, or read from, the
// truncated address.
bool withinCommandAddresses(std::uint64_t start, std::uint64_t length);

// Where the reply checksum of a reply of the given size ends (one past the
// last covered position), for a checksum that starts at p.
std::size_t replyChecksumEnd(std::size_t replySize);

} // namespace KELMO::CTRLORB
