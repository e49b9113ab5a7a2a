/*
 * Lets a drive release its medium through a SCSI request on the disk node, or through an installed
 * hook. The hook is shared state behind one mutex.
 */
#include "MediumRemoval.h"

#include <fcntl.h>
#include <scsi/scsi_ioctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::mutex hookLock;
std::function<bool(const std::string&, std::string&)> removalHook;

bool systemRemoval(const std::string& diskNode, std::string& reason) {
    // Read access is enough for this request, and a drive must not be opened for writing to let it go.
    const int fd = ::open(diskNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = diskNode + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ::ioctl(fd, SCSI_IOCTL_DOORUNLOCK, 0) == 0;
    // The reason is built before close, which could overwrite errno.
    if (!ok) reason = diskNode + ": allow medium removal: " + std::strerror(errno);
    ::close(fd);
    return ok;
}

} // namespace

bool allowMediumRemoval(const std::string& diskNode, std::string& reason) {
    std::function<bool(const std::string&, std::string&)> hook;
    {
        // Only the copy is made under the lock. The hook runs after it is released, so it may
        // itself call setMediumRemovalHook without deadlock.
        std::lock_guard guard(hookLock);
        hook = removalHook;
    }
    return hook ? hook(diskNode, reason) : systemRemoval(diskNode, reason);
}

void setMediumRemovalHook(std::function<bool(const std::string& diskNode, std::string& reason)> hook) {
    std::lock_guard guard(hookLock);
    removalHook = std::move(hook);
}

} // namespace platform
