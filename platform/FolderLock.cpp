#include "FolderLock.h"

#include "SystemError.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// The process that holds a whole-file lock on the file of info, as the
// system's list of locks names it ("1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678
// 0 EOF"); 0 when it names none. Lines of processes waiting ("1: -> FLOCK")
// are not holders.
pid_t lockHolder(const struct stat& info) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    pid_t found = 0;
    char line[256];
    while (found == 0 && std::fgets(line, sizeof line, locks)) {
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        std::uintmax_t inode = 0;
        if (std::strstr(line, "->")) continue;
        if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %x:%x:%" SCNuMAX, kind, mode, access,
                        &pid, &major, &minor, &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && major == ::major(info.st_dev) &&
            minor == ::minor(info.st_dev) && inode == info.st_ino && pid > 0)
            found = static_cast<pid_t>(pid);
    }
    std::fclose(locks);
    return found;
}

} // namespace

FolderLock::FolderLock(const std::string& folder, bool isFolder) {
    const int opened =
        ::open(folder.c_str(), O_RDONLY | (isFolder ? O_DIRECTORY : 0) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        why = systemErrorText(errno);
        return;
    }
    int result;
    do
        result = ::flock(opened, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        fd = opened;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        otherHolds = true;
        struct stat info {};
        if (::fstat(opened, &info) == 0) other = lockHolder(info);
    } else {
        why = systemErrorText(error);
    }
    ::close(opened);
}

FolderLock::~FolderLock() {
    if (fd >= 0) ::close(fd);
}

} // namespace platform
