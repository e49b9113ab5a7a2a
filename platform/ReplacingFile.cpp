#include "ReplacingFile.h"

#include "FilePath.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The error that forbids writing an existing target, or 0. The user's own
// rights decide, not the folder's: a read-only file stays read-only. A file
// with no write bit for anyone is read-only for root too, as the read-only
// attribute is for an administrator.
int targetRefusal(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// Whether a file this user creates may be given the owner and group of info,
// as the system decides: root may give any, another user only their own owner
// and one of their groups.
bool mayTakeOwner(const struct stat& info) {
    if (::geteuid() == 0) return true;
    if (info.st_uid != ::geteuid()) return false;
    if (info.st_gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
    for (const gid_t group : groups)
        if (group == info.st_gid) return true;
    return false;
}

int folderRefusal(const std::string& path) {
    return ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0 ? errno : 0;
}

// In a sticky folder only the owner of a file or of the folder may rename over
// the file: another user's file is written in place, whatever the privileges.
bool othersFileInStickyFolder(const std::string& path, const struct stat& info) {
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX)) return false;
    return folder.st_uid != ::geteuid() && info.st_uid != ::geteuid();
}

// Why an existing target could not be replaced through a temporary file that
// takes its place, owner and group, or 0.
int renameRefusal(const std::string& path, const struct stat& info) {
    if (const int refused = folderRefusal(path)) return refused;
    return othersFileInStickyFolder(path, info) || !mayTakeOwner(info) ? EPERM : 0;
}

// Why the target named by path (its links followed on return) cannot be
// replaced, or 0: what the write will find, foreseen without changing anything.
int refusal(std::string& path) {
    if (path.empty()) return ENOENT;
    if (const int error = followLinks(path)) return error;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno != ENOENT ? errno : folderRefusal(path);
    if (const int refused = targetRefusal(path, info)) return refused;
    // A regular file the user may write can always be written in place.
    return S_ISREG(info.st_mode) ? 0 : renameRefusal(path, info);
}

// Makes the rename itself durable; a failure here does not undo a completed replacement.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// 0, or the error of the write that failed.
int writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return 0;
}

// A new file beside the target, under a name nobody uses: its descriptor, or
// -1 with errno set.
int createTemporary(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        // 0666 under the umask, as a plainly created file would get.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST; // every candidate name is taken
    return -1;
}

// Gives the temporary the existing target's owner, group and mode (the owner
// first: a change of owner clears the set-id bits). 0, or the error.
int takeOwnerAndMode(int fd, const struct stat& existing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return errno;
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return errno;
    return ::fchmod(fd, existing.st_mode & 07777) != 0 ? errno : 0;
}

// The content through a temporary file that takes the target's place. 0, or
// the error; inPlaceInstead is set where writing in place avoids it: the folder
// forbids a new file or the rename (a sticky folder), or the temporary cannot
// take the existing target's owner and group.
int replaceThroughTemporary(const std::string& target, const struct stat* existing,
                            const char* bytes, std::size_t size, bool& inPlaceInstead) {
    std::string tempPath;
    const int fd = createTemporary(target, tempPath);
    if (fd < 0) {
        inPlaceInstead = errno == EACCES || errno == EPERM;
        return errno;
    }
    int error = existing ? takeOwnerAndMode(fd, *existing) : 0;
    inPlaceInstead = error != 0;
    if (!error) error = writeAll(fd, bytes, size);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        error = errno;
        inPlaceInstead = error == EPERM || error == EACCES;
    }
    if (error) {
        ::unlink(tempPath.c_str());
        return error;
    }
    syncFolder(folderOf(target));
    return 0;
}

// Reserves the space size bytes need in the file before anything of its old
// content is touched: 0, or the error (ENOSPC, EDQUOT, EFBIG). Where the file
// system cannot reserve space (EOPNOTSUPP), the old content is not risked:
// that is the error.
int reserve(int fd, std::size_t size) {
    if (size == 0) return 0;
    // A reservation that keeps the file's size does not meet the size limit; a
    // write past it would stop half way.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur)
        return EFBIG;
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// The content over the existing regular file: reserved, written from the start,
// cut to its length, synced. 0, or the error.
int writeInPlace(const std::string& target, const char* bytes, std::size_t size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = reserve(fd, size);
    if (!error) error = writeAll(fd, bytes, size);
    if (!error && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

// Puts the content in the place of the target (its links already followed):
// 0, or the error.
int replace(const std::string& target, const char* bytes, std::size_t size) {
    bool inPlaceInstead = false;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) return errno;
        return replaceThroughTemporary(target, nullptr, bytes, size, inPlaceInstead);
    }
    if (const int refused = targetRefusal(target, existing)) return refused;
    // In place where a temporary could not take the file's place, owner and
    // group, or where a refusal nobody foresaw stops it.
    if (const int refused = renameRefusal(target, existing))
        return S_ISREG(existing.st_mode) ? writeInPlace(target, bytes, size) : refused;
    const int error = replaceThroughTemporary(target, &existing, bytes, size, inPlaceInstead);
    if (inPlaceInstead && S_ISREG(existing.st_mode)) return writeInPlace(target, bytes, size);
    return error;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : targetPath(target) {
    if (const int refused = refusal(targetPath)) {
        fail(refused);
        return;
    }
    file = ::open_memstream(&memory, &memorySize);
    if (!file) fail(errno);
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::commit() {
    if (!file) {
        if (why.empty()) fail(EBADF);
        return false;
    }
    // A stream in memory fails only when memory runs out.
    const int error = std::fflush(file) != 0 ? errno
                      : std::ferror(file)    ? ENOMEM
                                             : replace(targetPath, memory, memorySize);
    discard();
    if (error) fail(error);
    return error == 0;
}

void ReplacingFile::fail(int error) {
    why = errorText(error);
}

void ReplacingFile::discard() {
    if (file) std::fclose(file);
    file = nullptr;
    std::free(memory);
    memory = nullptr;
    memorySize = 0;
}

std::string ReplacingFile::whyNotReplaceable(const std::string& target) {
    std::string path = target;
    const int refused = refusal(path);
    return refused ? errorText(refused) : std::string();
}

std::string ReplacingFile::writeWhole(const std::string& target, const void* bytes,
                                      std::size_t size) {
    ReplacingFile file(target);
    if (!file.stream()) return file.reason();
    // The bytes go as they are; the object's own stream stays unused.
    const int error = replace(file.targetPath, static_cast<const char*>(bytes), size);
    return error ? errorText(error) : std::string();
}

} // namespace platform
