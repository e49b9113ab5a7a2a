#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// One process at a time in a folder: an exclusive lock on the folder itself,
// so that every user who may read the folder takes the same lock, whatever the
// modes of the files in it, and nothing is created there. It is never waited
// for: taken at once or not at all. The system drops it when the process ends,
// however it ends, so a process killed or crashed never leaves it behind.
class FolderLock {
public:
    // Tries once to take the lock on folder; where isFolder is false, on the
    // file path names, which serves the same way.
    explicit FolderLock(const std::string& folder, bool isFolder = true);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd >= 0; }
    // Another process holds it.
    bool busy() const { return otherHolds; }
    // That process's id; 0 where the system does not tell it.
    pid_t holder() const { return other; }
    // Why it could not be taken where nobody holds it (the folder cannot be
    // opened, its file system has no such locks), as the system words it;
    // empty when it is held or busy.
    const std::string& reason() const { return why; }

private:
    int fd = -1;
    bool otherHolds = false;
    pid_t other = 0;
    std::string why;
};

} // namespace platform
