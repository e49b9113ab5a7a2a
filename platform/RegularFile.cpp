/*
 * Opens and reads files by path while turning away folders, FIFOs, devices and sockets, each with
 * an error code that names what was found. Both whyNotReadable and readRegularFile go through
 * openRegularFile, which checks the type before the open and again on the opened descriptor.
 * Reading is bounded by largestReadFile.
 */
#include "RegularFile.h"

#include "Descriptor.h"
#include "SystemError.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Gives NotRegularFile values their text as a std::error_code; a value without a case of its own
// gets the general wording.
class NotRegularFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "not a regular file"; }
    std::string message(int kind) const override {
        switch (static_cast<NotRegularFile>(kind)) {
        case NotRegularFile::folder:
            return "a folder, not a regular file";
        case NotRegularFile::fifo:
            return "a FIFO, not a regular file";
        case NotRegularFile::device:
            return "a device, not a regular file";
        case NotRegularFile::socket:
            return "a socket, not a regular file";
        case NotRegularFile::other:
            break;
        }
        return "not a regular file";
    }
};

} // namespace

const std::error_category& notRegularFileCategory() {
    // Error codes compare their categories by address, so there must be just this one instance.
    static const NotRegularFileCategory category;
    return category;
}

std::error_code make_error_code(NotRegularFile kind) {
    return {static_cast<int>(kind), notRegularFileCategory()};
}

int openRegularFile(const std::string& path, int flags, std::error_code& error) {
    error.clear();
    // Looked at first, so that no device is ever opened: opening one may act
    // (a serial line's modem lines, a watchdog).
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = notRegularFileError(info.st_mode);
            return -1;
        }
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        // A missing file gets past this point only when the flags ask to create it; any other
        // failure of stat ends here.
        error = systemError(errno);
        return -1;
    }
    // Something else may have taken the file's place since: without waiting
    // for a FIFO's other end, the open tells what it met.
    int fd;
    // A signal may interrupt the open before it completes, so EINTR means try again.
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = systemError(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = systemError(errno);
        ::close(fd);
        return -1;
    }
    // This check is on the descriptor itself, so a change of the path can no longer affect the
    // answer.
    if (!S_ISREG(info.st_mode)) {
        error = notRegularFileError(info.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

// The result is an empty error code when the file can be opened for reading; no content is read.
std::error_code whyNotReadable(const std::string& path) {
    std::error_code error;
    if (const int fd = openRegularFile(path, O_RDONLY, error); fd >= 0) ::close(fd);
    return error;
}

bool readRegularFile(const std::string& path, std::string& content, std::error_code& error) {
    const Descriptor fd(openRegularFile(path, O_RDONLY, error));
    if (!fd.isOpen()) return false;
    std::string bytes;
    // Refused before any memory is taken for it.
    if (struct stat info{}; ::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        // A size of 0 skips this block and goes on to the loop, because some files, such as those
        // in /proc, report 0 yet have content.
        if (static_cast<std::uintmax_t>(info.st_size) > largestReadFile) {
            error = std::make_error_code(std::errc::file_too_large);
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got > 0) {
            // A file that grows while it is read is held to the same bound.
            if (bytes.size() + static_cast<std::size_t>(got) > largestReadFile) {
                error = std::make_error_code(std::errc::file_too_large);
                return false;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // At end of file got is 0, so error stays clear and the read counts as complete.
        if (got < 0) error = systemError(errno);
        break;
    }
    if (error) return false;
    // Assigned only after a complete read, so on failure the caller's content is left as it was.
    content = std::move(bytes);
    return true;
}

} // namespace platform
