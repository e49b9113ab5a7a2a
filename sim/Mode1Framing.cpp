/*
 * Sums, folds and shifts bytes into the check values and the address that frames carry; both
 * checks cover a half-open range, so an empty one is valid.
 */
#include "Mode1Framing.h"

namespace sim {

unsigned char foldedChecksum(const Bytes& bytes, std::size_t begin, std::size_t end) {
    std::uint32_t sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += bytes[i];
    const std::uint32_t folded = (sum & 0xFF) + ((sum >> 8) & 0xFF) + ((sum >> 16) & 0xFF);
    // A sum of 0x1FF folds to 0xFF + 1 = 0x100, which carried, so the result is 0xFF - 0x01 =
    // 0xFE.
    return static_cast<unsigned char>(folded <= 0xFF ? 0xFF - folded : 0xFF - ((folded + 1) & 0xFF));
}

std::uint16_t crcXmodem(const Bytes& bytes, std::size_t begin, std::size_t end) {
    std::uint16_t crc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::uint32_t address24(const Bytes& command) {
    // The indexes are unchecked: command needs at least four bytes.
    return static_cast<std::uint32_t>(command[1] | command[2] << 8 | command[3] << 16);
}

} // namespace sim
