#include "StaleFile.h"

#include "FilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

std::string clearStaleFile(const std::string& target) {
    // Through a link, the earlier run's file is the one it names; the link stays.
    std::string path = target;
    if (const int error = followLinks(path))
        return std::error_code(error, std::generic_category()).message();
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    const int removeError = errno;
    struct stat info {};
    // Only a regular file is emptied; anything else keeps the reason it could not go.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::error_code(removeError, std::generic_category()).message();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return std::error_code(errno, std::generic_category()).message();
    ::fsync(fd);
    ::close(fd);
    return {};
}

} // namespace platform
