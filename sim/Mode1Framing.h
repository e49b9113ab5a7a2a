#pragma once

#include "platform/SerialPort.h"

#include <cstddef>
#include <cstdint>

namespace sim {

using platform::Bytes;

// The check values of the mode 1 protocol, written here from the protocol alone
// so that the simulator checks the engine rather than sharing its code.

// Boot ROM frames: the 32-bit sum of the bytes [begin, end), its three low bytes
// added, the result subtracted from 255 (one more when the addition carried).
unsigned char foldedChecksum(const Bytes& bytes, std::size_t begin, std::size_t end);

// Kernel blocks: CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR).
std::uint16_t crcXmodem(const Bytes& bytes, std::size_t begin, std::size_t end);

// 24-bit address of a kernel command, low byte first, from bytes 1 to 3.
std::uint32_t address24(const Bytes& command);

} // namespace sim
