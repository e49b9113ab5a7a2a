#include "StaleFile.h"

#include "FilePath.h"
#include "SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Empties the regular file at path in place; looked at again once open, since
// something else may have taken its place. Empty, or the reason.
std::string empty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return systemErrorText(errno);
    struct stat info {};
    std::string why;
    if (::fstat(fd, &info) != 0)
        why = systemErrorText(errno);
    else if (const std::error_code kind = notRegularFileError(info.st_mode))
        why = kind.message();
    else if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0)
        why = systemErrorText(errno);
    ::close(fd);
    return why;
}

} // namespace

std::string clearStaleFile(const std::string& target) {
    // Through a link, the earlier run's file is the one it names; the link stays.
    std::string path = target;
    if (const int error = followLinks(path)) return systemErrorText(error);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : systemErrorText(errno);
    // Only a regular file is an earlier run's: anything else stays as it is.
    if (S_ISDIR(info.st_mode)) return systemErrorText(EISDIR);
    if (const std::error_code kind = notRegularFileError(info.st_mode)) return kind.message();
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    // Where the folder forbids removing it, the file is emptied.
    return empty(path);
}

} // namespace platform
