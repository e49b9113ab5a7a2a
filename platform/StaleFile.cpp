#include "StaleFile.h"

#include "Descriptor.h"
#include "FilePath.h"
#include "ReplacingFile.h"
#include "SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Cuts the regular file at path to no bytes where it stays: the same file, so
// its owner, group, mode and ACL stay too. Opened without waiting and looked at
// again once open, since something else may have taken its place. The system
// decides whether this user may write it; a file with no write bit for anyone
// stays read-only for root too, as it does for the rule for replaced files.
// Empty, or the reason.
std::string truncateInPlace(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) return systemErrorText(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return systemErrorText(errno);
    if (const std::error_code kind = notRegularFileError(info.st_mode)) return kind.message();
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return systemErrorText(EACCES);
    if (::ftruncate(file.get(), 0) != 0 || ::fsync(file.get()) != 0) return systemErrorText(errno);
    const std::error_code closed = file.close();
    return closed ? closed.message() : std::string();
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
    if (info.st_size == 0) return {};
    // A file with another name elsewhere (a hard link) is another file's content
    // too: it is not cut there, the report's own name is replaced by an empty
    // file, by the rule that will write the report (which writes a shared file
    // in place only where its folder leaves no other way).
    if (info.st_nlink > 1) return ReplacingFile::writeWhole(path, "", 0);
    return truncateInPlace(path);
}

} // namespace platform
