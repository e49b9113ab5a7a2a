#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace platform {

// What a path reaches at the end of all its links. A device node is its kind and
// device number alone, so every node of one device, under any name or folder, is
// that device; any other file is its file system and inode. Compares what
// std::filesystem::equivalent refuses to compare: two device nodes.
struct DeviceIdentity {
    enum class Kind { characterDevice, blockDevice, file };
    Kind kind = Kind::file;
    dev_t number = 0; // the device's own number for a node, else its file system's
    ino_t inode = 0;  // files only
    bool operator==(const DeviceIdentity&) const = default;
};

// Empty when the path leads nowhere: a missing target, a loop of links, a folder on
// the way that cannot be searched.
std::optional<DeviceIdentity> identityOf(const std::filesystem::path& path);

// The character device numbered "major:minor", as the kernel writes it in its
// device files ("/sys/class/tty/ttyUSB0/dev"); empty for any other text.
std::optional<DeviceIdentity> characterDeviceNumbered(const std::string& majorMinor);

} // namespace platform
