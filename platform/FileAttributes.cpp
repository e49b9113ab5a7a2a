#include "FileAttributes.h"

#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <fstream>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The system drops file capabilities from a file whose content changes, as a
// write in place would: a replaced file never keeps them.
constexpr const char* capabilities = "security.capability";
constexpr const char* defaultAcl = "system.posix_acl_default";

// A file system without extended attributes has none to keep.
bool noAttributes(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// What a call of the list or get kind returns in full, asked again while it
// grows between the size asked and the reading. False with errno set.
template <typename Call>
bool wholeResult(Call call, std::vector<char>& bytes) {
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

template <typename List>
std::error_code namesOf(List list, std::vector<std::string>& names) {
    std::vector<char> bytes;
    if (!wholeResult(list, bytes)) return noAttributes(errno) ? std::error_code() : systemError(errno);
    for (std::size_t start = 0; start < bytes.size();) {
        const std::string name(bytes.data() + start);
        if (name != capabilities) names.push_back(name);
        start += name.size() + 1;
    }
    return {};
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::error_code takeExtendedAttributes(int fd, const std::string& target) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (const std::error_code error =
            namesOf([&](char* list, std::size_t size) { return ::llistxattr(target.c_str(), list, size); }, wanted))
        return error;
    if (const std::error_code error =
            namesOf([&](char* list, std::size_t size) { return ::flistxattr(fd, list, size); }, present))
        return error;
    // A folder's default ACL gives a new file an access ACL the target may not have.
    for (const std::string& name : present)
        if (!listed(wanted, name) && ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
            return systemError(errno);
    for (const std::string& name : wanted) {
        std::vector<char> value;
        const auto get = [&](void* bytes, std::size_t size) {
            return ::lgetxattr(target.c_str(), name.c_str(), bytes, size);
        };
        if (!wholeResult(get, value)) {
            if (errno == ENODATA) continue; // gone since the listing
            return systemError(errno);
        }
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return systemError(errno);
    }
    return {};
}

// The entries of an ACL as the system stores it in an extended attribute.
enum AclTag : std::uint16_t { userObj = 0x01, groupObj = 0x04, mask = 0x10, other = 0x20 };

// The permission bits a file made with mode 0666 takes from a folder's default
// ACL (its owner, its mask or else its group, and others entries); false where
// the folder has none.
bool defaultAclMode(const std::string& folder, mode_t& mode) {
    std::vector<char> acl;
    const auto get = [&](void* bytes, std::size_t size) {
        return ::getxattr(folder.c_str(), defaultAcl, bytes, size);
    };
    constexpr std::size_t header = 4;
    constexpr std::size_t entry = 8;
    if (!wholeResult(get, acl) || acl.size() <= header || (acl.size() - header) % entry != 0) return false;
    mode_t owner = 0;
    mode_t group = 0;
    mode_t others = 0;
    bool masked = false;
    for (std::size_t at = header; at < acl.size(); at += entry) {
        std::uint16_t tag = 0;
        std::uint16_t permissions = 0;
        std::memcpy(&tag, acl.data() + at, sizeof tag);
        std::memcpy(&permissions, acl.data() + at + 2, sizeof permissions);
        const mode_t bits = le16toh(permissions) & 07;
        switch (le16toh(tag)) {
        case userObj:
            owner = bits;
            break;
        case groupObj:
            if (!masked) group = bits;
            break;
        case mask:
            group = bits;
            masked = true;
            break;
        case other:
            others = bits;
            break;
        default:
            break;
        }
    }
    mode = ((owner << 6) | (group << 3) | others) & 0666;
    return true;
}

// The process's umask, as the system tells it without changing it (a change
// would hold for every thread's new files meanwhile); where it does not tell
// it, a new file stays private.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    return 077;
}

} // namespace

std::error_code takeTargetsAttributes(int fd, const std::string& target, const struct stat& existing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return systemError(errno);
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return systemError(errno);
    if (const std::error_code error = takeExtendedAttributes(fd, target)) return error;
    // The mode last: a change of owner clears the set-id bits, and the ACL sets
    // the permission bits it holds.
    return ::fchmod(fd, existing.st_mode & 07777) != 0 ? systemError(errno) : std::error_code();
}

std::error_code takePlainMode(int fd, const std::string& folder) {
    mode_t mode = 0;
    if (!defaultAclMode(folder, mode)) mode = 0666 & ~currentUmask();
    return ::fchmod(fd, mode) != 0 ? systemError(errno) : std::error_code();
}

} // namespace platform
