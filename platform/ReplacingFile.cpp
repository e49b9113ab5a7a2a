#include "ReplacingFile.h"

#include "Descriptor.h"
#include "FileAttributes.h"
#include "FilePath.h"
#include "InPlaceWrite.h"
#include "SystemError.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// How the content takes the target's place, as one look at it chose.
enum class Way {
    // There is no file yet: a temporary made as a plain new file takes its name.
    NewFile,
    // A temporary given the file's owner, group, extended attributes and mode
    // takes its place.
    ThroughTemporary,
    // The system rules out a temporary in its place: the file itself is written.
    InPlace,
};

// One look at the target: why it cannot be replaced, or else the file its links
// name, what that file is, and the way to replace it.
struct Look {
    Error refused;
    std::string file;
    struct stat existing {};
    Way way = Way::NewFile;
};

Look lookAt(const std::string& target) {
    Look look;
    look.file = target;
    if (target.empty()) {
        look.refused = systemError(ENOENT);
    } else if (const int error = followLinks(look.file)) {
        look.refused = systemError(error);
    } else if (::lstat(look.file.c_str(), &look.existing) != 0) {
        look.refused = errno != ENOENT ? lastError() : folderRefusal(look.file);
    } else {
        // A regular file the user may write can always be written in place.
        look.refused = targetRefusal(look.file, look.existing);
        if (!look.refused)
            look.way = mustWriteInPlace(look.file, look.existing) ? Way::InPlace : Way::ThroughTemporary;
    }
    return look;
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

// How a write through a temporary ended: the target replaced; failed, the
// target as it was; or the temporary refused by a rule its folder or owner
// sets, which writing the file in place does not meet (a security module or a
// file system's own rule may refuse what the look could not foresee).
enum class TemporaryEnd { Replaced, Failed, Refused };

struct TemporaryResult {
    TemporaryEnd end;
    Error error;
};

bool isRuleRefusal(const Error& error) {
    return error.value() == EACCES || error.value() == EPERM;
}

// The content through a temporary file that takes the place of the file the
// look found, given its owner, group, extended attributes and mode (or a new
// file's plain mode) before any content.
TemporaryResult writeThroughTemporary(const Look& look, const char* bytes, std::size_t size) {
    const std::string folderPath = folderOf(look.file);
    Descriptor folder(openFolder(folderPath));
    std::string name;
    Descriptor temporary(folder.isOpen() ? createTemporary(folder.get(), name) : -1);
    if (!temporary.isOpen()) {
        const Error error = lastError();
        return {isRuleRefusal(error) ? TemporaryEnd::Refused : TemporaryEnd::Failed, error};
    }
    const auto abandon = [&](TemporaryEnd end, const Error& error) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        return TemporaryResult{end, error};
    };
    // Whatever keeps the temporary from taking the file's attributes is the
    // file system's or the owner's rule.
    if (const Error error = look.way == Way::NewFile ? takePlainMode(temporary.get(), folderPath)
                                                     : takeTargetsAttributes(temporary.get(), look.file, look.existing))
        return abandon(TemporaryEnd::Refused, error);
    std::size_t written = 0;
    Error error = writeAt(temporary.get(), bytes, size, 0, written);
    if (!error && ::fsync(temporary.get()) != 0) error = lastError();
    if (const Error closed = temporary.close(); !error) error = closed;
    if (error) return abandon(TemporaryEnd::Failed, error);
    const std::string fileName = look.file.substr(look.file.find_last_of('/') + 1);
    if (::renameat(folder.get(), name.c_str(), folder.get(), fileName.c_str()) != 0) {
        const Error renaming = lastError();
        return abandon(isRuleRefusal(renaming) ? TemporaryEnd::Refused : TemporaryEnd::Failed, renaming);
    }
    // Makes the rename itself durable; a failure here does not undo a completed replacement.
    ::fsync(folder.get());
    return {TemporaryEnd::Replaced, {}};
}

// Puts the content in the place of the file the look found, by the way it
// chose: no error, or the reason.
Error replace(const Look& look, const char* bytes, std::size_t size) {
    if (look.refused) return look.refused;
    if (const Error refused = sizeLimitRefusal(size)) return refused;
    if (look.way == Way::InPlace) return writeInPlace(look.file, bytes, size);
    const TemporaryResult tried = writeThroughTemporary(look, bytes, size);
    // An existing file the temporary may not replace is written in place.
    if (tried.end == TemporaryEnd::Refused && look.way == Way::ThroughTemporary)
        return writeInPlace(look.file, bytes, size);
    return tried.error;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target(target) {
    if (const Error refused = lookAt(target).refused) {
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
    // A stream in memory fails only when memory runs out. The target is looked
    // at anew: it may have changed while the content was gathered.
    const Error error = std::fflush(file) != 0 ? lastError()
                        : std::ferror(file)    ? systemError(ENOMEM)
                                               : replace(lookAt(target), memory, memorySize);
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
    const Error refused = lookAt(target).refused;
    return refused ? refused.message() : std::string();
}

std::string ReplacingFile::writeWhole(const std::string& target, const void* bytes, std::size_t size) {
    const Error error = replace(lookAt(target), static_cast<const char*>(bytes), size);
    return error ? error.message() : std::string();
}

} // namespace platform
