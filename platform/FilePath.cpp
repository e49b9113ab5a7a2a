#include "FilePath.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int followLinks(std::string& path) {
    constexpr int mostLinks = 40;
    for (int followed = 0; followed < mostLinks; ++followed) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        char named[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), named, sizeof named);
        if (length < 0) return errno;
        if (length == 0) return ENOENT;
        if (static_cast<std::size_t>(length) == sizeof named) return ENAMETOOLONG;
        const std::string next(named, static_cast<std::size_t>(length));
        // A relative link names a file beside the link.
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    return ELOOP;
}

} // namespace platform
