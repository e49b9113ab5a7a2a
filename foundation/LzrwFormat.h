#pragma once

#include <cstddef>
#include <cstdint>

// The container's layout, shared by the packer and the unpacker.
namespace KELMO::lzrw_format {

// Header fields (unsigned 32-bit little-endian) by their offset from the container's start.
constexpr std::size_t versionOffset = 4;
constexpr std::size_t payloadCrcOffset = 5;
constexpr std::size_t payloadLengthOffset = 9;
constexpr std::size_t unpackedCrcOffset = 13;
constexpr std::size_t unpackedLengthOffset = 17;

// The payload opens with a 32-bit flag word; only its first byte is read.
constexpr std::size_t flagWordSize = 4;
constexpr unsigned char storedFlag = 1;
constexpr std::size_t controlWordSize = 2;
constexpr unsigned itemsPerGroup = 16;

// The packer's payload zone beyond the input length: room for the items and slots
// emitted before the stored-form test notices the payload outgrew the input.
constexpr std::size_t payloadSlack = 100;

// A two-byte copy item yields at most 16 bytes, so no payload unpacks to more than this
// many times its length; a larger recorded length is a damaged or hostile container.
constexpr std::uint64_t maxExpansion = 8;

constexpr std::uint32_t crcStart = 0xFFFFFFFF;

// The stored form's payload (flag word and input) must fit the 32-bit length field.
constexpr std::uint64_t maxPackableLength = 0xFFFFFFFFu - flagWordSize;

} // namespace KELMO::lzrw_format
