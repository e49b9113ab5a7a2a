#pragma once

#include "Bytes.h"
#include "Str.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace KELMO {

// The packed container of the settings file: a buffer read from and written to a
// file whole, that turns its bytes into a container (21-byte header, then an LZRW1
// packed or stored payload XOR-scrambled with one byte) and back. A buffer that does
// not start with the magic is no container and unpacks to itself, so plain and packed
// files are read alike.
class Lzrw : public bVect {
public:
    static constexpr std::size_t headerSize = 21;
    // "KQYV", then the version byte "1" that says the payload is scrambled.
    static constexpr unsigned char magic[4] = {0x4B, 0x51, 0x59, 0x56};
    static constexpr unsigned char scrambledVersion = 0x31;
    // Containers written with one scramble byte do not unpack with another: never change it.
    static constexpr unsigned char scrambleByte = 0xA5;

    // Empties the buffer, then reads the whole file; a missing file leaves it empty.
    void load(const Str& fileName);
    // The same, false with the reason when nothing was read: no file there, or one
    // that is not read (platform/RegularFile.h: not a regular file, no right to read
    // it, larger than any file the program reads).
    bool load(const Str& fileName, std::error_code& error);
    // Empties the buffer, then appends what the stream yields until a read yields nothing.
    void readFrom(std::FILE* stream);
    // Replaces the file with the buffer by the rule for replaced files
    // (platform/ReplacingFile.h); false when it could not be written, with the
    // reason in why, and then an existing file keeps its old content.
    bool save(const Str& fileName) const;
    bool save(const Str& fileName, Str& why) const;
    // Writes the whole buffer in one write; false when it was not all written.
    bool writeTo(std::FILE* stream) const;

    // The magic test on four bytes; the caller guarantees four readable bytes.
    static bool isLzrw(const unsigned char* bytes);
    bool isCompressed() const;

    // Replaces the buffer by its container, even when it already is one.
    void compress();
    // Replaces the buffer by the container of count bytes that do not lie in the buffer.
    void compressData(const unsigned char* bytes, std::uint32_t count);

    // Replaces a container by its unpacked bytes; false, with the buffer unchanged, when
    // the buffer is no container or the container is damaged.
    bool decompress();
    // Unpacks the container of size bytes (not in the buffer; unscrambled in place) into
    // the buffer; false, with the buffer untouched, when any check fails.
    bool decompressData(unsigned char* container, std::size_t size);

private:
    std::uint32_t headerField(std::size_t offset) const;
    void setHeaderField(std::size_t offset, std::uint32_t value);

    // The header of the container being packed or unpacked; only set while that runs.
    unsigned char* header = nullptr;
};

} // namespace KELMO
