#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The longest path, in bytes, that the system opens by name.
constexpr std::size_t longestPath = PATH_MAX - 1;

// A folder as the system knows it, whichever route of links reached it.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};
struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept;
};

// One entry of a folder as one reading gave it.
struct FolderItem {
    std::string name;
    bool folder;  // a folder, or a link to one
    bool regular; // a regular file, or a link to one
    bool link;    // a symbolic link, whatever it names
};

// A folder held open, so that its sub-folders are opened from it by name: the
// system looks up one name, not the whole path, however deep the folder lies.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The folder at path, links followed; closed when there is none or it cannot be read.
    static OpenFolder open(const std::string& path);
    // The folder of that name in this one; a link is followed only when followLink
    // is true. Closed when there is none or it cannot be opened.
    OpenFolder openSub(const std::string& name, bool followLink) const;

    bool isOpen() const { return fd >= 0; }
    const FolderId& id() const { return folderId; }
    // Its entries in the order the system gives them, never "." or "..". A failure
    // part-way keeps what was read; a closed folder has none.
    std::vector<FolderItem> read() const;
    // Gives the descriptor back; isOpen() is false afterwards.
    void close();

private:
    explicit OpenFolder(int descriptor);

    int fd = -1;
    FolderId folderId;
};

} // namespace platform
