/*
 * Builds, takes apart and edits containers for the Lzrw tests, and supplies repeatable input.
 * packed() goes through the real packer, while containerOf() lays out the header by hand from
 * setField(), crcOf() and scrambled(). The reading helpers check no bounds, so a test must know
 * that the container is long enough.
 */
#pragma once

#include "foundation/Crc32.h"
#include "foundation/Lzrw.h"

#include <cstdint>
#include <random>
#include <string>

namespace lzrw_test {

inline bVect bytesOf(const std::string& text) {
    return bVect(text.begin(), text.end());
}

inline std::uint32_t crcOf(const bVect& bytes) {
    return KELMO::crc32(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0xFFFFFFFF);
}

inline std::uint32_t field(const bVect& container, std::size_t offset) {
    // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does
    // not fit a signed int.
    return container[offset] | container[offset + 1] << 8 | container[offset + 2] << 16 |
           static_cast<std::uint32_t>(container[offset + 3]) << 24;
}

inline void setField(bVect& container, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        container[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// XOR with one fixed byte is its own inverse, so the same call scrambles and unscrambles.
inline bVect scrambled(bVect bytes) {
    for (auto& byte : bytes)
        byte ^= KELMO::Lzrw::scrambleByte;
    return bytes;
}

// The payload of a container as the packer built it, before the scramble.
inline bVect unscrambledPayload(const bVect& container) {
    const auto begin = container.begin() + KELMO::Lzrw::headerSize;
    // The end comes from the length field at 9, which leaves out bytes appended after the payload.
    return scrambled(bVect(begin, begin + field(container, 9)));
}

// A container around a hand-made payload (given before the scramble) whose payload CRC is
// right, so that only the checks after it can refuse it.
inline bVect containerOf(const bVect& payload, std::uint32_t unpackedLength,
                         std::uint32_t unpackedCrc) {
    bVect container = bytesOf("KQYV1");
    container.resize(KELMO::Lzrw::headerSize);
    const bVect stored = scrambled(payload);
    // Computed after the scramble, because the CRC covers the bytes as stored.
    setField(container, 5, crcOf(stored));
    setField(container, 9, static_cast<std::uint32_t>(stored.size()));
    setField(container, 13, unpackedCrc);
    setField(container, 17, unpackedLength);
    container.insert(container.end(), stored.begin(), stored.end());
    return container;
}

inline bVect packed(const bVect& input) {
    KELMO::Lzrw lzrw;
    lzrw.assign(input.begin(), input.end());
    lzrw.compress();
    return lzrw;
}

inline bVect randomBytes(std::size_t count, unsigned seed) {
    // The standard fixes this engine's output for a given seed, so a failing input can be produced
    // again.
    std::mt19937 engine(seed);
    bVect bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(engine());
    return bytes;
}

// Settings-like text that packs well.
inline bVect textBytes(std::size_t count) {
    std::string text;
    for (int line = 0; text.size() < count; ++line)
        text +=
            "Key" + std::to_string(line % 37) + "=Value " + std::to_string(line * 7 % 101) + "\r\n";
    // Cuts to the exact size, possibly in the middle of a line.
    text.resize(count);
    return bytesOf(text);
}

} // namespace lzrw_test
