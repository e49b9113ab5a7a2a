#include "Crc32.h"
#include "Exceptions.h"
#include "Lzrw.h"
#include "LzrwFormat.h"

#include <array>
#include <cstring>
#include <optional>

namespace KELMO {
namespace {

using namespace lzrw_format;

constexpr std::size_t tableSize = 4096;
constexpr std::uint64_t emptyEntry = UINT64_MAX;
constexpr std::uint64_t maxOffset = 4095;
constexpr unsigned minMatch = 3;
constexpr unsigned maxMatch = 16;
// The last bytes of the input are always literals, so a match never looks past the end.
constexpr std::uint64_t literalTail = 16;

unsigned tableIndex(const unsigned char* bytes) {
    const std::uint32_t key =
        (std::uint32_t{bytes[0]} << 8) ^ (std::uint32_t{bytes[1]} << 4) ^ bytes[2];
    return ((40543u * key) >> 4) & 0xFFF;
}

// LZRW1 item stream of the input into payload (zone of at least length + payloadSlack bytes,
// zero-filled), after the flag word. Gives the payload length, or nothing when the payload
// grows longer than the input, so the stored form is due. The payload never shrinks while
// packing, so stopping as soon as it is longer gives the same answer as testing at the end.
std::optional<std::uint64_t> packItems(const unsigned char* input, std::uint64_t length,
                                       unsigned char* payload) {
    std::array<std::uint64_t, tableSize> table;
    table.fill(emptyEntry);
    std::uint64_t controlSlot = flagWordSize;
    std::uint64_t end = controlSlot + controlWordSize;
    std::uint32_t control = 0;
    unsigned items = 0;

    for (std::uint64_t i = 0; i < length;) {
        if (end > length) return std::nullopt;
        bool copied = false;
        if (length - i >= literalTail) {
            const unsigned index = tableIndex(input + i);
            const std::uint64_t candidate = table[index];
            table[index] = i;
            if (candidate != emptyEntry && i - candidate <= maxOffset &&
                std::memcmp(input + candidate, input + i, minMatch) == 0) {
                unsigned count = minMatch;
                while (count < maxMatch && input[candidate + count] == input[i + count])
                    ++count;
                const std::uint64_t offset = i - candidate;
                payload[end++] = static_cast<unsigned char>(((offset & 0xF00) >> 4) + (count - 1));
                payload[end++] = static_cast<unsigned char>(offset & 0xFF);
                control |= 1u << items;
                i += count;
                copied = true;
            }
        }
        if (!copied) payload[end++] = input[i++];
        if (++items == itemsPerGroup) {
            payload[controlSlot] = static_cast<unsigned char>(control);
            payload[controlSlot + 1] = static_cast<unsigned char>(control >> 8);
            controlSlot = end;
            end += controlWordSize;
            control = 0;
            items = 0;
        }
    }
    if (end > length) return std::nullopt;
    if (items == 0) return end - controlWordSize; // the slot after a full last group holds nothing
    payload[controlSlot] = static_cast<unsigned char>(control);
    payload[controlSlot + 1] = static_cast<unsigned char>(control >> 8);
    return end;
}

} // namespace

void Lzrw::compressData(const unsigned char* bytes, std::uint32_t count) {
    if (count > maxPackableLength) THROW_DATA_ERROR("The data is too large to pack");
    const std::uint64_t length = count;
    clear();
    resize(headerSize + length + payloadSlack, 0);
    header = data();
    std::memcpy(header, magic, sizeof magic);
    header[versionOffset] = scrambledVersion;
    unsigned char* payload = header + headerSize;

    std::uint64_t payloadLength = 0;
    if (const auto packed = packItems(bytes, length, payload)) {
        payloadLength = *packed;
    } else {
        payload[0] = storedFlag;
        payload[1] = payload[2] = payload[3] = 0;
        if (length) std::memcpy(payload + flagWordSize, bytes, length);
        payloadLength = length + flagWordSize;
    }

    setHeaderField(payloadLengthOffset, static_cast<std::uint32_t>(payloadLength));
    setHeaderField(unpackedLengthOffset, count);
    setHeaderField(unpackedCrcOffset, crc32(bytes, count, crcStart));
    for (std::uint64_t i = 0; i < payloadLength; ++i)
        payload[i] ^= scrambleByte;
    setHeaderField(payloadCrcOffset,
                   crc32(payload, static_cast<std::uint32_t>(payloadLength), crcStart));
    resize(headerSize + payloadLength);
    header = nullptr;
}

} // namespace KELMO
