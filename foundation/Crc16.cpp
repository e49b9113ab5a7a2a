#include "Crc16.h"

#include <array>

namespace KELMO {
namespace {

constexpr std::uint16_t reflectedStep(std::uint16_t value) {
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    return value;
}

// The two published tables of the Modbus serial line: the "high-order" table
// holds the low byte of each step, the "low-order" table its high byte.
constexpr std::array<std::uint8_t, 256> makeHighTable() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(reflectedStep(i) & 0xFF);
    return table;
}

constexpr std::array<std::uint8_t, 256> makeLowTable() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(reflectedStep(i) >> 8);
    return table;
}

constexpr auto highTable = makeHighTable();
constexpr auto lowTable = makeLowTable();

static_assert(highTable[1] == 0xC1 && highTable[2] == 0x81 && highTable[3] == 0x40);
static_assert(lowTable[1] == 0xC0 && lowTable[2] == 0xC1 && lowTable[3] == 0x01);

} // namespace

std::uint16_t crc16(const bVect& bytes) {
    std::uint8_t high = 0xFF;
    std::uint8_t low = 0xFF;
    for (const std::uint8_t byte : bytes) {
        const std::uint8_t index = byte ^ high;
        high = highTable[index] ^ low;
        low = lowTable[index];
    }
    return static_cast<std::uint16_t>(high << 8 | low);
}

} // namespace KELMO
