#pragma once

#include <array>
#include <cstdint>

namespace KELMO {

// The reflected table of the IEEE 802.3 polynomial 0xEDB88320.
extern const std::array<std::uint32_t, 256> crc32Table;

std::uint32_t crc32Update(std::uint8_t byte, std::uint32_t reg);
// The standard CRC-32 when start is 0xFFFFFFFF: the start is the raw register, only the result is inverted.
std::uint32_t crc32(const std::uint8_t* data, std::uint32_t length, std::uint32_t start);

} // namespace KELMO
