#include "Crc32.h"
#include "Lzrw.h"
#include "LzrwFormat.h"

#include <optional>

namespace KELMO {
namespace {

using namespace lzrw_format;

// Decodes the LZRW1 item stream (the payload after its flag word). Nothing when an item
// or control word runs past the stream, a copy reaches before the output's first byte or
// the output would outgrow the recorded length.
std::optional<bVect> unpackItems(const unsigned char* stream, std::uint64_t streamLength,
                                 std::uint64_t unpackedLength) {
    bVect output;
    output.reserve(unpackedLength); // bounded by the caller to a multiple of the stream
    std::uint64_t pos = 0;
    std::uint32_t control = 0;
    unsigned bitsLeft = 0;
    while (pos < streamLength) {
        if (bitsLeft == 0) {
            if (streamLength - pos < controlWordSize) return std::nullopt;
            control = stream[pos] | std::uint32_t{stream[pos + 1]} << 8;
            pos += controlWordSize;
            bitsLeft = itemsPerGroup;
        }
        // A control word is always followed by an item, so a stream ending on one is cut short.
        if (control & 1) {
            if (streamLength - pos < 2) return std::nullopt;
            const std::uint64_t offset = (std::uint64_t{stream[pos]} >> 4) << 8 | stream[pos + 1];
            const std::uint64_t count = (stream[pos] & 0x0Fu) + 1;
            pos += 2;
            if (offset == 0 || offset > output.size()) return std::nullopt;
            if (output.size() + count > unpackedLength) return std::nullopt;
            // Byte by byte, so that an offset below the count repeats a pattern.
            for (std::uint64_t k = 0; k < count; ++k) {
                const unsigned char byte = output[output.size() - offset];
                output.push_back(byte);
            }
        } else {
            if (pos >= streamLength) return std::nullopt;
            if (output.size() + 1 > unpackedLength) return std::nullopt;
            output.push_back(stream[pos++]);
        }
        control >>= 1;
        --bitsLeft;
    }
    return output;
}

} // namespace

bool Lzrw::decompressData(unsigned char* container, std::size_t size) {
    header = container;
    // Every length is taken in 64 bits, so no recorded value can wrap a bound check.
    const auto unpack = [&]() -> std::optional<bVect> {
        const std::uint64_t available = size;
        if (!container || available < headerSize || !isLzrw(container)) return std::nullopt;
        const std::uint64_t payloadLength = headerField(payloadLengthOffset);
        const std::uint64_t unpackedLength = headerField(unpackedLengthOffset);
        if (available - headerSize < payloadLength) return std::nullopt;
        unsigned char* payload = container + headerSize;
        if (crc32(payload, static_cast<std::uint32_t>(payloadLength), crcStart) !=
            headerField(payloadCrcOffset))
            return std::nullopt;
        if (container[versionOffset] == scrambledVersion)
            for (std::uint64_t i = 0; i < payloadLength; ++i)
                payload[i] ^= scrambleByte;
        if (payloadLength < flagWordSize) return std::nullopt;
        // Refused before anything is reserved for it.
        if (unpackedLength > maxExpansion * payloadLength) return std::nullopt;

        const unsigned char* body = payload + flagWordSize;
        const std::uint64_t bodyLength = payloadLength - flagWordSize;
        std::optional<bVect> result;
        if (payload[0] == storedFlag) {
            if (bodyLength <= unpackedLength) result.emplace(body, body + bodyLength);
        } else {
            result = unpackItems(body, bodyLength, unpackedLength);
        }
        if (!result || result->size() != unpackedLength) return std::nullopt;
        if (crc32(result->data(), static_cast<std::uint32_t>(result->size()), crcStart) !=
            headerField(unpackedCrcOffset))
            return std::nullopt;
        return result;
    };
    std::optional<bVect> result = unpack();
    header = nullptr;
    if (!result) return false;
    bVect::operator=(std::move(*result));
    return true;
}

} // namespace KELMO
