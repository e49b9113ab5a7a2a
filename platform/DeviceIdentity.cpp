/*
 * Turns a path, through stat, or a "major:minor" text, through parsing, into the same kind of
 * value, so that a node and a number read from sysfs compare with ==.
 */
#include "DeviceIdentity.h"

#include <charconv>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

std::optional<DeviceIdentity> identityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    if (S_ISCHR(status.st_mode))
        return DeviceIdentity{DeviceIdentity::Kind::characterDevice, status.st_rdev, 0};
    if (S_ISBLK(status.st_mode))
        return DeviceIdentity{DeviceIdentity::Kind::blockDevice, status.st_rdev, 0};
    return DeviceIdentity{DeviceIdentity::Kind::file, status.st_dev, status.st_ino};
}

std::optional<DeviceIdentity> characterDeviceNumbered(const std::string& majorMinor) {
    const char* const begin = majorMinor.data();
    const char* const end = begin + majorMinor.size();
    unsigned major = 0;
    unsigned minor = 0;
    const auto first = std::from_chars(begin, end, major);
    // The colon must follow the first number directly and the second must end the text: "188:0"
    // passes, while "188", "188:" and "188:0" with a line end give nothing.
    if (first.ec != std::errc{} || first.ptr == begin || first.ptr == end || *first.ptr != ':')
        return std::nullopt;
    const char* const minorBegin = first.ptr + 1;
    const auto second = std::from_chars(minorBegin, end, minor);
    if (second.ec != std::errc{} || second.ptr == minorBegin || second.ptr != end)
        return std::nullopt;
    // Inode 0, as identityOf gives a device node, keeps both results equal.
    return DeviceIdentity{DeviceIdentity::Kind::characterDevice, makedev(major, minor), 0};
}

} // namespace platform
