#pragma once

#include "Answer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

// The framing of the mode 0 kernel, written here from the protocol alone so
// that the simulator checks the engine rather than sharing its code.
//
// A command is its code and arguments followed by three trailer bytes that
// carry the 16 bits of the command's CRC (the value KELMO::crc16 returns).
// A reply is the echoed code, p further leading bytes, the payload and the
// rotate-and-XOR checksum, low byte then high byte, over positions p up to the
// end less KELMO::CTRLORB::replyChecksumTailExcluded.

inline constexpr unsigned char kernelInfo = 0xFE;
inline constexpr unsigned char kernelErase = 0xEF;
inline constexpr unsigned char kernelWrite = 0xED;

std::array<unsigned char, 3> trailerOf(const Bytes& command);
// The frame's last three bytes are the trailer of the bytes before them.
bool trailerValid(const Bytes& frame);

// Rotate left by 5 within 16 bits, then XOR the byte, over bytes [begin, end).
std::uint16_t replyChecksum(const Bytes& bytes, std::size_t begin, std::size_t end);

// code, lead (p bytes), payload, then the checksum with the range starting at p.
Bytes kernelReply(unsigned char code, const Bytes& lead, const Bytes& payload);

// Length of the command at the start of buffer: 0 when more bytes are needed to
// tell, -1 when the first byte is no command code.
int kernelFrameLength(const Bytes& buffer);

} // namespace sim
