#include "Lzrw.h"

#include "Exceptions.h"
#include "LzrwFormat.h"

#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace KELMO {
namespace {

struct ClosesFile {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

} // namespace

void Lzrw::load(const Str& fileName) {
    std::error_code ignored;
    load(fileName, ignored);
}

bool Lzrw::load(const Str& fileName, std::error_code& error) {
    clear();
    const int fd = platform::openRegularFile(fileName, O_RDONLY, error);
    if (fd < 0) return false;
    // Closed however the reading ends, a failed allocation included.
    const std::unique_ptr<std::FILE, ClosesFile> stream(::fdopen(fd, "rb"));
    if (!stream) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return false;
    }
    // The bound of every file read whole: no memory is taken for a larger one.
    if (struct stat info{}; ::fstat(fd, &info) == 0 &&
                            static_cast<std::uintmax_t>(info.st_size) > platform::largestReadFile) {
        error = std::make_error_code(std::errc::file_too_large);
        return false;
    }
    readFrom(stream.get());
    return true;
}

void Lzrw::readFrom(std::FILE* stream) {
    clear();
    unsigned char chunk[4096];
    // A read error ends the reading like the end of the file; what was read stays.
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        if (got == 0) break;
        insert(end(), chunk, chunk + got);
    }
}

bool Lzrw::save(const Str& fileName) const {
    Str why;
    return save(fileName, why);
}

bool Lzrw::save(const Str& fileName, Str& why) const {
    platform::ReplacingFile file(fileName);
    // A short write leaves the stream's error set, and the commit fails with it.
    if (file.stream()) writeTo(file.stream());
    why = file.stream() && file.commit() ? std::string() : file.reason();
    return why.empty();
}

bool Lzrw::writeTo(std::FILE* stream) const {
    if (empty()) return true;
    return std::fwrite(data(), 1, size(), stream) == size();
}

bool Lzrw::isLzrw(const unsigned char* bytes) {
    return bytes && std::memcmp(bytes, magic, sizeof magic) == 0;
}

bool Lzrw::isCompressed() const {
    return size() >= sizeof magic && isLzrw(data());
}

void Lzrw::compress() {
    const bVect input(*this);
    if (input.size() > lzrw_format::maxPackableLength)
        THROW_DATA_ERROR("The buffer is too large to pack");
    compressData(input.data(), static_cast<std::uint32_t>(input.size()));
}

bool Lzrw::decompress() {
    if (!isCompressed()) return false;
    // decompressData unscrambles its container in place and touches the buffer only on
    // success, so the working copy is all that keeps the earlier bytes safe.
    bVect container(*this);
    return decompressData(container.data(), container.size());
}

std::uint32_t Lzrw::headerField(std::size_t offset) const {
    const unsigned char* field = header + offset;
    return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
           static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
}

void Lzrw::setHeaderField(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        header[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace KELMO
