#include "OpenFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace platform {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// What a link names: a folder, a regular file, or neither (dangling, a device).
void typeOfTarget(int dirFd, FolderItem& item) {
    struct stat named {};
    if (::fstatat(dirFd, item.name.c_str(), &named, 0) != 0) return;
    item.folder = S_ISDIR(named.st_mode);
    item.regular = S_ISREG(named.st_mode);
}

// An entry whose type the folder reading did not give (some file systems never do).
void askType(int dirFd, FolderItem& item) {
    struct stat own {};
    if (::fstatat(dirFd, item.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return;
    item.link = S_ISLNK(own.st_mode);
    if (item.link) {
        typeOfTarget(dirFd, item);
        return;
    }
    item.folder = S_ISDIR(own.st_mode);
    item.regular = S_ISREG(own.st_mode);
}

} // namespace

std::size_t FolderIdHash::operator()(const FolderId& id) const noexcept {
    return std::hash<std::uint64_t>()(id.inode) ^
           (std::hash<std::uint64_t>()(id.device) * 0x9E3779B97F4A7C15ull);
}

OpenFolder::OpenFolder(int descriptor) {
    struct stat own {};
    if (descriptor < 0) return;
    if (::fstat(descriptor, &own) != 0) {
        ::close(descriptor);
        return;
    }
    fd = descriptor;
    folderId = {static_cast<std::uint64_t>(own.st_dev), static_cast<std::uint64_t>(own.st_ino)};
}

OpenFolder::~OpenFolder() {
    close();
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd(std::exchange(other.fd, -1)), folderId(other.folderId) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        folderId = other.folderId;
    }
    return *this;
}

OpenFolder OpenFolder::open(const std::string& path) {
    return OpenFolder(::open(path.c_str(), folderFlags));
}

OpenFolder OpenFolder::openSub(const std::string& name, bool followLink) const {
    if (fd < 0) return {};
    return OpenFolder(::openat(fd, name.c_str(), folderFlags | (followLink ? 0 : O_NOFOLLOW)));
}

std::vector<FolderItem> OpenFolder::read() const {
    std::vector<FolderItem> items;
    if (fd < 0) return items;
    // The reading takes a descriptor of its own and closes it; this one stays for openSub.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return items;
    // Closed however the reading ends, a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), &::closedir);
    if (!dir) {
        ::close(copy);
        return items;
    }
    // The copy shares the position of any earlier reading.
    ::rewinddir(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        FolderItem item{entry->d_name, entry->d_type == DT_DIR, entry->d_type == DT_REG,
                        entry->d_type == DT_LNK};
        if (item.link)
            typeOfTarget(fd, item);
        else if (entry->d_type == DT_UNKNOWN)
            askType(fd, item);
        items.push_back(std::move(item));
    }
    return items;
}

void OpenFolder::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace platform
