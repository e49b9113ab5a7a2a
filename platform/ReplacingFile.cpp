#include "ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// A link is replaced at the file it points to, not turned into a regular file.
std::string resolveLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The error that forbids writing an existing target, or 0. The user's own
// rights decide, not the folder's: a read-only file stays read-only.
int targetRefusal(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// Makes the rename itself durable; a failure here does not undo a completed replacement.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// errno after a failed stream call, or a general input/output error where the
// library left none.
int streamError() {
    return errno != 0 ? errno : EIO;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : targetPath(resolveLink(target)) {
    static std::atomic<unsigned> counter{0};
    if (targetPath.empty()) {
        fail(ENOENT);
        return;
    }
    struct stat existing {};
    const bool targetExists = ::stat(targetPath.c_str(), &existing) == 0;
    if (targetExists) {
        if (const int refused = targetRefusal(targetPath, existing)) {
            fail(refused);
            return;
        }
    }
    int tempError = EEXIST; // when every candidate name is taken
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = targetPath + "." + std::to_string(::getpid()) + "." +
                                      std::to_string(counter++) + ".tmp";
        // 0666 under the umask, as a plainly created file would get.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            tempError = errno;
            break;
        }
        if (targetExists) ::fchmod(fd, existing.st_mode & 07777);
        file = ::fdopen(fd, "wb");
        if (!file) {
            fail(errno);
            ::close(fd);
            ::unlink(candidate.c_str());
            return;
        }
        tempPath = candidate;
        return;
    }
    // A folder the user may not write: only an existing regular file can still be
    // written, in place. Any other failure (a full disk) must not cost the old content.
    const bool folderForbids = tempError == EACCES || tempError == EPERM || tempError == EROFS;
    if (!folderForbids || !targetExists || !S_ISREG(existing.st_mode)) {
        fail(tempError);
        return;
    }
    targetFd = ::open(targetPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (targetFd < 0) {
        fail(errno);
        return;
    }
    file = ::open_memstream(&memory, &memorySize);
    if (!file) {
        fail(errno);
        discard();
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::commit() {
    if (!file) {
        if (why.empty()) fail(EBADF);
        return false;
    }
    errno = 0;
    const bool ok = targetFd >= 0 ? commitInPlace() : commitThroughTemporary();
    discard();
    return ok;
}

bool ReplacingFile::commitThroughTemporary() {
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) error = streamError();
    if (!error && ::fsync(::fileno(file)) != 0) error = errno;
    if (std::fclose(file) != 0 && !error) error = streamError();
    file = nullptr;
    if (!error && std::rename(tempPath.c_str(), targetPath.c_str()) != 0) error = errno;
    if (error) {
        fail(error);
        return false;
    }
    tempPath.clear();
    syncFolder(folderOf(targetPath));
    return true;
}

bool ReplacingFile::commitInPlace() {
    int error = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) error = streamError();
    // The gathered content stays in memory after the stream is closed.
    std::fclose(file);
    file = nullptr;
    if (!error && ::ftruncate(targetFd, 0) != 0) error = errno;
    if (!error && !writeAll(targetFd, memory, memorySize)) error = errno;
    if (!error && ::fsync(targetFd) != 0) error = errno;
    if (::close(targetFd) != 0 && !error) error = errno;
    targetFd = -1;
    if (error) {
        fail(error);
        return false;
    }
    return true;
}

void ReplacingFile::fail(int error) {
    why = errorText(error);
}

void ReplacingFile::discard() {
    if (file) std::fclose(file);
    file = nullptr;
    if (targetFd >= 0) ::close(targetFd);
    targetFd = -1;
    std::free(memory);
    memory = nullptr;
    memorySize = 0;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
}

std::string ReplacingFile::whyNotReplaceable(const std::string& target) {
    const std::string path = resolveLink(target);
    if (path.empty()) return errorText(ENOENT);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        // Writable: through a temporary file, or else in place.
        const int refused = targetRefusal(path, info);
        return refused ? errorText(refused) : std::string();
    }
    if (errno != ENOENT) return errorText(errno);
    if (::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errorText(errno);
    return {};
}

std::string ReplacingFile::writeWhole(const std::string& target, const void* bytes, std::size_t size) {
    ReplacingFile file(target);
    if (!file.stream()) return file.reason();
    // A short write leaves the stream's error set, and the commit fails with it.
    if (size > 0) std::fwrite(bytes, 1, size, file.stream());
    if (!file.commit()) return file.reason();
    return {};
}

} // namespace platform
