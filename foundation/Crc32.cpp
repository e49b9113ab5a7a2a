/*
 * Computes a CRC-32 one byte at a time, with a table built at compile time in place of eight
 * shifts per byte.
 */
#include "Crc32.h"

namespace KELMO {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

} // namespace

constexpr std::array<std::uint32_t, 256> crc32TableValues = makeTable();
const std::array<std::uint32_t, 256> crc32Table = crc32TableValues;

// Stops the build if a change to makeTable alters these entries.
static_assert(crc32TableValues[1] == 0x77073096u && crc32TableValues[255] == 0x2D02EF8Du);

std::uint32_t crc32Update(std::uint8_t byte, std::uint32_t reg) {
    return crc32TableValues[(byte ^ reg) & 0xFF] ^ (reg >> 8);
}

std::uint32_t crc32(const std::uint8_t* data, std::uint32_t length, std::uint32_t start) {
    std::uint32_t reg = start;
    for (std::uint32_t i = 0; i < length; ++i) reg = crc32Update(data[i], reg);
    // To continue over a second block, pass the inverted result of the first as start; with length
    // 0 the result is just ~start.
    return ~reg;
}

} // namespace KELMO
