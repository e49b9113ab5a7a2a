#include "InPlaceWrite.h"

#include "Descriptor.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using Error = std::error_code;

Error lastError() {
    return systemError(errno);
}

Error synced(int fd) {
    return ::fsync(fd) != 0 ? lastError() : Error();
}

// The file, for writing and, where the user may, for reading, so that its old
// bytes can be kept. Opened without waiting: something else may have taken its
// place since it was looked at.
int openToRewrite(const std::string& path) {
    constexpr int flags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(path.c_str(), O_WRONLY | flags);
}

// The file's bytes up to size, where it was opened for reading: none where it
// was not; else no error, or the error.
Error keepOldBytes(int fd, std::size_t size, std::optional<std::vector<char>>& old) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) return {};
    std::vector<char>& bytes = old.emplace(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return lastError();
        if (got == 0) break; // cut short meanwhile: what is there is the old content
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return {};
}

// Reserves the space size bytes need in the file before anything of its old
// content is touched: no error, or the error (ENOSPC, EDQUOT). A file system
// that cannot reserve space is no error: the write's order keeps the old
// content there.
Error reserve(int fd, std::size_t size) {
    if (size == 0) return {};
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        if (errno == EOPNOTSUPP) return {};
        if (errno != EINTR) return lastError();
    }
    return {};
}

// Gives every hole of the file before end, where the new bytes will go, a
// block of the zeros it reads as already: not one byte changes, and writing over
// it later takes no new block. No error, or the error; filled counts the zeros
// written. A system that cannot tell holes counts none: the old bytes kept
// beforehand serve there.
Error fillHoles(int fd, std::size_t end, std::size_t& filled) {
    static const std::vector<char> zeros(65536, '\0');
    filled = 0;
    auto from = static_cast<off_t>(0);
    while (static_cast<std::size_t>(from) < end) {
        const off_t hole = ::lseek(fd, from, SEEK_HOLE);
        if (hole < 0 || static_cast<std::size_t>(hole) >= end) return {};
        const off_t data = ::lseek(fd, hole, SEEK_DATA);
        const std::size_t holeEnd = data < 0 ? end : std::min(static_cast<std::size_t>(data), end);
        for (auto at = static_cast<std::size_t>(hole); at < holeEnd;) {
            std::size_t written = 0;
            const Error error =
                writeAt(fd, zeros.data(), std::min(zeros.size(), holeEnd - at), static_cast<off_t>(at), written);
            filled += written;
            if (error) return error;
            at += written;
        }
        from = static_cast<off_t>(holeEnd);
    }
    return {};
}

// After a failure: the old bytes back over the first written bytes, whose
// blocks are the file's now, so this takes none; then the file cut to its old
// size, which gives back any block the growth took.
void putBack(int fd, const std::optional<std::vector<char>>& old, std::size_t written, std::size_t oldSize) {
    if (old) {
        std::size_t ignored = 0;
        writeAt(fd, old->data(), std::min(written, old->size()), 0, ignored);
    }
    ::ftruncate(fd, static_cast<off_t>(oldSize));
    ::fsync(fd);
}

// Takes every block the content needs before an old byte changes: the holes
// the new bytes will cover and the growth past the old end, synced. No error,
// or the error, after which the file is cut back to its old size, byte for
// byte as it was.
Error takeNewBlocks(int fd, const char* bytes, std::size_t size, std::size_t oldSize) {
    std::size_t filled = 0;
    Error error = fillHoles(fd, std::min(size, oldSize), filled);
    std::size_t grown = 0;
    if (!error && size > oldSize)
        error = writeAt(fd, bytes + oldSize, size - oldSize, static_cast<off_t>(oldSize), grown);
    if (!error && filled + grown > 0) error = synced(fd);
    if (error) putBack(fd, std::nullopt, 0, oldSize);
    return error;
}

// The new bytes over the old length, on the file's own blocks, then the file
// cut to the content's length, only once they are on disk, as the old bytes
// may have to come back: where the system could not tell a hole, or tells a
// failure only at the sync (NFS), they are put back. No error, or the error.
Error overwrite(int fd, const char* bytes, std::size_t size, std::size_t oldSize,
                const std::optional<std::vector<char>>& old) {
    std::size_t written = 0;
    Error error = writeAt(fd, bytes, std::min(size, oldSize), 0, written);
    if (!error) error = synced(fd);
    if (!error && size < oldSize && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = lastError();
    if (error) {
        putBack(fd, old, written, oldSize);
        return error;
    }
    return size < oldSize ? synced(fd) : Error();
}

} // namespace

Error writeAt(int fd, const char* bytes, std::size_t size, off_t offset, std::size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t done = ::pwrite(fd, bytes + written, size - written, offset + static_cast<off_t>(written));
        if (done < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        written += static_cast<std::size_t>(done);
    }
    return {};
}

Error writeInPlace(const std::string& path, const char* bytes, std::size_t size) {
    Descriptor file(openToRewrite(path));
    if (!file.isOpen()) return lastError();
    const int fd = file.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) return lastError();
    if (const Error kind = notRegularFileError(info.st_mode)) return kind;
    const auto oldSize = static_cast<std::size_t>(info.st_size);
    std::optional<std::vector<char>> old;
    if (const Error error = keepOldBytes(fd, oldSize, old)) return error;
    if (const Error error = reserve(fd, size)) return error;
    if (const Error error = takeNewBlocks(fd, bytes, size, oldSize)) return error;
    Error error = overwrite(fd, bytes, size, oldSize, old);
    if (const Error closed = file.close(); !error) error = closed;
    return error;
}

} // namespace platform
