#include "ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

// Makes the rename itself durable; a failure here does not undo a completed replacement.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target) : targetPath(resolveLink(target)) {
    static std::atomic<unsigned> counter{0};
    if (targetPath.empty()) return;
    struct stat existing {};
    const bool targetExists = ::stat(targetPath.c_str(), &existing) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = targetPath + "." + std::to_string(::getpid()) + "." +
                                      std::to_string(counter++) + ".tmp";
        // 0666 under the umask, as a plainly created file would get.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return;
        }
        if (targetExists) ::fchmod(fd, existing.st_mode & 07777);
        file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return;
        }
        tempPath = candidate;
        return;
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::commit() {
    if (!file) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    if (ok && std::rename(tempPath.c_str(), targetPath.c_str()) == 0) {
        tempPath.clear();
        syncFolder(folderOf(targetPath));
        return true;
    }
    discard();
    return false;
}

void ReplacingFile::discard() {
    if (file) std::fclose(file);
    file = nullptr;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
}

} // namespace platform
