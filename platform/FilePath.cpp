#include "FilePath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The names of a path between its slashes; "." names nothing.
void pushNames(std::deque<std::string>& names, const std::string& path) {
    std::deque<std::string> found;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, slash - start);
        if (!name.empty() && name != ".") found.push_back(name);
        start = slash + 1;
    }
    names.insert(names.begin(), found.begin(), found.end());
}

// What follows a path's last name and makes it a folder's: nothing, a "/"
// ("newdir/") or a "." ("file/.", "file/./"). Ordered as the system weighs
// them for a name that does not exist: a "." must be looked up in it.
enum class FolderMark { None, Slash, Dot };

FolderMark folderMarkOf(const std::string& path) {
    FolderMark mark = FolderMark::None;
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        const std::string name = path.substr(start, end - start);
        if (name == ".")
            mark = FolderMark::Dot;
        else if (!name.empty())
            break;
        else if (mark == FolderMark::None)
            mark = FolderMark::Slash;
        if (slash == std::string::npos) break;
        end = slash;
    }
    return mark;
}

// Why resolved, its last name marked as a folder's, is no file to write, as
// the system says it: EISDIR for a folder or for a missing name followed by "/"
// ("newdir/"), ENOENT for a missing name with a "." to look up in it, ENOTDIR
// for anything else.
int folderMarkRefusal(const std::string& resolved, FolderMark mark) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0) return errno == ENOENT && mark == FolderMark::Slash ? EISDIR : errno;
    return S_ISDIR(info.st_mode) ? EISDIR : ENOTDIR;
}

std::string joined(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// Whether the system's guard for links in shared folders lets this user follow
// the link, found in folder.
bool mayFollow(const struct stat& link, const std::string& folder) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return false;
    if ((info.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return info.st_uid == link.st_uid;
}

} // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int followLinks(std::string& path) {
    if (path.empty()) return ENOENT;
    constexpr int mostLinks = 40;
    int followed = 0;
    // Taken name by name; the folders up to here hold no link, so ".." is the
    // system's own step up.
    std::string resolved = path.front() == '/' ? "/" : "";
    std::deque<std::string> names;
    pushNames(names, path);
    // A "/" or "." after the last name, given or in a link the last name leads
    // through, names a folder: never a file to write.
    FolderMark mark = folderMarkOf(path);
    while (!names.empty()) {
        const std::string next = joined(resolved, names.front());
        names.pop_front();
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            // Only the last name may be missing: the file is made there.
            if (errno == ENOENT && names.empty()) {
                resolved = next;
                break;
            }
            return errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!names.empty() && !S_ISDIR(info.st_mode)) return ENOTDIR;
            resolved = next;
            continue;
        }
        if (++followed > mostLinks) return ELOOP;
        if (!mayFollow(info, resolved.empty() ? "." : resolved)) return EACCES;
        char named[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), named, sizeof named);
        if (length < 0) return errno;
        if (length == 0) return ENOENT;
        if (static_cast<std::size_t>(length) == sizeof named) return ENAMETOOLONG;
        const std::string target(named, static_cast<std::size_t>(length));
        if (names.empty()) mark = std::max(mark, folderMarkOf(target));
        // A relative link names a file beside the link.
        if (target.front() == '/') resolved.assign(1, '/');
        pushNames(names, target);
    }
    if (resolved.empty()) resolved = ".";
    if (mark != FolderMark::None) return folderMarkRefusal(resolved, mark);
    path = resolved;
    return 0;
}

} // namespace platform
