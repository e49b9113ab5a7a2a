#include "ReplacingFile.h"

#include "Descriptor.h"
#include "FileAttributes.h"
#include "FilePath.h"
#include "SystemError.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using Error = std::error_code;

Error lastError() {
    return systemError(errno);
}

// What forbids writing over an existing file, or no error. Only a regular file
// is ever written: a folder, FIFO, device or socket, named directly or through
// a link, stays what it is. Then the user's own rights decide, not the
// folder's: a read-only file stays read-only. A file with no write bit for
// anyone is read-only for root too, as the read-only attribute is for an
// administrator.
Error targetRefusal(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return systemError(EISDIR);
    if (const Error kind = notRegularFileError(info.st_mode)) return kind;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return systemError(EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return lastError();
    return {};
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

Error folderRefusal(const std::string& path) {
    return ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0 ? lastError() : Error();
}

// In a sticky folder only the owner of a file or of the folder may rename over
// the file: another user's file is written in place, whatever the privileges.
bool othersFileInStickyFolder(const std::string& path, const struct stat& info) {
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX)) return false;
    return folder.st_uid != ::geteuid() && info.st_uid != ::geteuid();
}

// Whether the system rules out a temporary that takes the existing target's
// place, owner and group: a folder the user may not write, another user's file
// in a sticky folder, an owner or group a file of this user's cannot have.
bool mustWriteInPlace(const std::string& path, const struct stat& info) {
    return folderRefusal(path) || othersFileInStickyFolder(path, info) || !mayTakeOwner(info);
}

// Why the target named by path (its links followed on return) cannot be
// replaced, or no error: what the write will find, foreseen without changing
// anything.
Error refusal(std::string& path) {
    if (path.empty()) return systemError(ENOENT);
    if (const int error = followLinks(path)) return systemError(error);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno != ENOENT ? lastError() : folderRefusal(path);
    // A regular file the user may write can always be written in place.
    return targetRefusal(path, info);
}

// A write past the file size limit ends the process by SIGXFSZ wherever that
// signal is not ignored: content larger than the limit is refused before a
// byte of it is written, on either path.
Error sizeLimitRefusal(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return systemError(EFBIG);
    return {};
}

// The folder, for the calls made in it; one the user may search but not read
// still serves them, though it cannot be synced.
int openFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// No error, or the error of the write that failed.
Error writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return {};
}

// A short name of its own, so that it fits beside a target whose name is as
// long as the folder allows.
std::string temporaryName(unsigned number) {
    return ".fendra-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".tmp";
}

// A new file in the folder under a name nobody uses, private (no group or
// other bits) until it has taken what the target grants: its descriptor, or -1
// with errno set.
int createTemporary(int folder, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(counter++);
        const int fd =
            ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST; // every candidate name is taken
    return -1;
}

// The content through a temporary file that takes the target's place, given
// the existing target's owner, group, extended attributes and mode (or a new
// file's plain mode) before any content. No error, or the error; inPlaceInstead
// is set where writing in place avoids it: the folder forbids a new file or the
// rename, or the temporary cannot take the existing target's owner, group,
// attributes or mode.
Error replaceThroughTemporary(const std::string& target, const struct stat* existing, const char* bytes,
                              std::size_t size, bool& inPlaceInstead) {
    const std::string folderPath = folderOf(target);
    Descriptor folder(openFolder(folderPath));
    std::string name;
    Descriptor temporary(folder.get() >= 0 ? createTemporary(folder.get(), name) : -1);
    if (temporary.get() < 0) {
        inPlaceInstead = errno == EACCES || errno == EPERM;
        return lastError();
    }
    Error error = existing ? takeTargetsAttributes(temporary.get(), target, *existing)
                           : takePlainMode(temporary.get(), folderPath);
    inPlaceInstead = static_cast<bool>(error);
    if (!error) error = writeAll(temporary.get(), bytes, size);
    if (!error && ::fsync(temporary.get()) != 0) error = lastError();
    if (const Error closed = temporary.close(); !error) error = closed;
    const std::string targetName = target.substr(target.find_last_of('/') + 1);
    if (!error && ::renameat(folder.get(), name.c_str(), folder.get(), targetName.c_str()) != 0) {
        error = lastError();
        inPlaceInstead = error.value() == EPERM || error.value() == EACCES;
    }
    if (error) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        return error;
    }
    // Makes the rename itself durable; a failure here does not undo a completed replacement.
    ::fsync(folder.get());
    return {};
}

// Where the file system cannot reserve space (ext2, vfat, NFSv3), its free
// space must hold what the content needs beyond the blocks the file holds
// already, and the blocks that index them (one in 256 at most): no error, or
// ENOSPC.
Error freeSpaceRefusal(int fd, const struct stat& info, std::size_t size) {
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0) return lastError();
    const std::uint64_t block = disk.f_frsize ? disk.f_frsize : disk.f_bsize;
    const std::uint64_t needed = (size + block - 1) / block;
    const std::uint64_t held = static_cast<std::uint64_t>(info.st_blocks) * 512 / block;
    if (needed <= held) return {};
    const std::uint64_t more = needed - held + (needed - held) / 256 + 1;
    return more <= disk.f_bavail ? Error() : systemError(ENOSPC);
}

// Reserves the space size bytes need in the file before anything of its old
// content is touched: no error, or the error (ENOSPC, EDQUOT).
Error reserve(int fd, const struct stat& info, std::size_t size) {
    if (size == 0) return {};
    while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        if (errno == EOPNOTSUPP) return freeSpaceRefusal(fd, info, size);
        if (errno != EINTR) return lastError();
    }
    return {};
}

// The content over the existing regular file: reserved, written from the start,
// cut to its length, synced. Something else may have taken the file's place
// since it was looked at: opened without waiting, it is looked at again.
Error writeInPlace(const std::string& target, const char* bytes, std::size_t size) {
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return lastError();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return lastError();
    if (const Error kind = notRegularFileError(info.st_mode)) return kind;
    Error error = reserve(file.get(), info, size);
    if (!error) error = writeAll(file.get(), bytes, size);
    if (!error && ::ftruncate(file.get(), static_cast<off_t>(size)) != 0) error = lastError();
    if (!error && ::fsync(file.get()) != 0) error = lastError();
    if (const Error closed = file.close(); !error) error = closed;
    return error;
}

// Puts the content in the place of the file the target names: no error, or the
// reason.
Error replace(const std::string& named, const char* bytes, std::size_t size) {
    std::string target = named;
    if (target.empty()) return systemError(ENOENT);
    if (const int error = followLinks(target)) return systemError(error);
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) return lastError();
        if (const Error refused = sizeLimitRefusal(size)) return refused;
        bool inPlaceInstead = false; // there is no file to write in place
        return replaceThroughTemporary(target, nullptr, bytes, size, inPlaceInstead);
    }
    if (const Error refused = targetRefusal(target, existing)) return refused;
    if (const Error refused = sizeLimitRefusal(size)) return refused;
    // Through a temporary where the system allows it; in place where it does
    // not, foreseen here or told by the temporary's failure (a security module
    // or a file system's own rule may refuse what the check could not know).
    if (!mustWriteInPlace(target, existing)) {
        bool inPlaceInstead = false;
        const Error error = replaceThroughTemporary(target, &existing, bytes, size, inPlaceInstead);
        if (!inPlaceInstead) return error;
    }
    return writeInPlace(target, bytes, size);
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target(target) {
    std::string path = target;
    if (const Error refused = refusal(path)) {
        fail(refused);
        return;
    }
    file = ::open_memstream(&memory, &memorySize);
    if (!file) fail(lastError());
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::commit() {
    if (!file) {
        if (why.empty()) fail(systemError(EBADF));
        return false;
    }
    // A stream in memory fails only when memory runs out.
    const Error error = std::fflush(file) != 0 ? lastError()
                        : std::ferror(file)    ? systemError(ENOMEM)
                                               : replace(target, memory, memorySize);
    discard();
    if (error) fail(error);
    return !error;
}

void ReplacingFile::fail(const std::error_code& error) {
    why = error.message();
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
    const Error refused = refusal(path);
    return refused ? refused.message() : std::string();
}

std::string ReplacingFile::writeWhole(const std::string& target, const void* bytes, std::size_t size) {
    ReplacingFile file(target);
    if (!file.stream()) return file.reason();
    // The bytes go as they are; the object's own stream stays unused.
    const Error error = replace(target, static_cast<const char*>(bytes), size);
    return error ? error.message() : std::string();
}

} // namespace platform
