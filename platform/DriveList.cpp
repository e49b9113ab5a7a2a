/*
 * Builds the list of volumes by walking the class/block folder of sysfs and joining each entry, by
 * its node name, with the mount table and the by-label links. The listing for given roots reads
 * those two maps first, then has readVolume fill a record from sysfs, and adds label, mount point
 * and sizes last. A source that cannot be read leaves fields empty or volumes out; no error is
 * reported to the caller. The listing without arguments asks an installed hook first, which is
 * shared between threads under a lock.
 */
#include "DriveList.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::mutex hookLock;
std::function<std::vector<DriveRecord>()> listHook;

struct Mount {
    std::string point;
    std::string type;
};

// The first line of a sysfs attribute without blanks around it; empty when absent.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// A decimal attribute; -1 when absent or not a number.
std::int64_t number(const fs::path& file) {
    const std::string text = attribute(file);
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to parse: "12x" stops before the end and gives -1, as does an empty text.
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The mount table escapes blanks and a few other bytes as octal.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash, else it is kept as it stands. In
        // "My\040Disk" the digits 040 are 32, a blank; skipping 3 here and 1 in the loop passes
        // the whole escape.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The node a path under the device root leads to, by its name; empty when it has gone.
std::string nodeName(const fs::path& path) {
    std::error_code error;
    // Resolving links turns an alias such as a by-label link into the kernel's node name, the key
    // shared by both maps and sysfs. It fails for a missing path, so it is the existence test too.
    const fs::path real = fs::canonical(path, error);
    return error ? std::string() : real.filename().string();
}

// The first mount of each node that still exists; a stale entry whose node has gone counts for nothing.
std::map<std::string, Mount> mountsByNode(const DriveRoots& roots) {
    std::map<std::string, Mount> mounts;
    std::ifstream table(roots.mountTable);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type) || device.rfind("/dev/", 0) != 0) continue;
        // The leading "/dev/" is cut because joining an absolute path would replace roots.dev:
        // "/dev/sdb1" becomes "sdb1" under whatever root is given.
        const std::string name = nodeName(roots.dev / unescapeMountField(device).substr(5));
        // emplace leaves an existing entry alone, which is what makes the first mount of a node
        // win.
        if (!name.empty()) mounts.emplace(name, Mount{unescapeMountField(point), type});
    }
    return mounts;
}

std::map<std::string, std::string> labelsByNode(const DriveRoots& roots) {
    std::map<std::string, std::string> labels;
    std::error_code error;
    // Without a by-label folder the iterator starts with an error and the map stays empty.
    for (fs::directory_iterator it(roots.dev / "disk" / "by-label", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = nodeName(it->path());
        if (!name.empty()) labels[name] = decodeLabelLinkName(it->path().filename().string());
    }
    return labels;
}

bool present(const fs::path& path) {
    // The overload with an error code does not throw: a path that cannot be examined counts as
    // absent.
    std::error_code error;
    return fs::exists(path, error);
}

// Loop devices and RAM disks are never drives.
bool isVirtual(const std::string& name) {
    return name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0;
}

bool hasPartitions(const fs::path& diskFolder) {
    std::error_code error;
    // In sysfs a partition is a subfolder of its disk and holds a file named "partition".
    for (fs::directory_iterator it(diskFolder, error), end; !error && it != end; it.increment(error))
        if (present(it->path() / "partition")) return true;
    return false;
}

// The bus from the device path: the host controller folders name it (usb1, fw0, ata2).
DriveBus busOf(const fs::path& sysRoot, const fs::path& diskFolder, std::int64_t scsiType) {
    std::error_code error;
    const fs::path root = fs::canonical(sysRoot, error);
    // Only the part below the sysfs root is searched, so a fixture tree kept under a folder named
    // "usb-tests" does not make its drives USB.
    const fs::path relative = error ? diskFolder : diskFolder.lexically_relative(root);
    bool ata = false;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.rfind("usb", 0) == 0) return DriveBus::Usb;
        if (name.rfind("fw", 0) == 0 || name == "firewire") return DriveBus::Ieee1394;
        // Noted, not returned, since the SCSI type decides at the end: ata2 with type 5 gives
        // Atapi, with type 0 or an unreadable one (-1) Other.
        if (name.rfind("ata", 0) == 0) ata = true;
    }
    // On an ATA host only packet devices (anything but a plain disk) are ATAPI.
    return ata && scsiType > 0 ? DriveBus::Atapi : DriveBus::Other;
}

bool statvfsSpace(const std::string& mountPoint, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
    struct statvfs s {};
    if (::statvfs(mountPoint.c_str(), &s) != 0) return false;
    // Both counts are in units of f_frsize, and are widened before the product so that it is
    // computed in 64 bits: 1000 blocks of 4096 give 4096000 bytes.
    freeBytes = static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
    totalBytes = static_cast<std::uint64_t>(s.f_blocks) * s.f_frsize;
    return true;
}

// The record of one volume folder of sysfs; false when it is no volume or its node has gone.
bool readVolume(const DriveRoots& roots, const std::string& name, DriveRecord& drive) {
    std::error_code error;
    // The entries of class/block are links into the device tree. They must be resolved first: only
    // there is a partition's parent folder its disk, and only that path names the controllers
    // busOf looks for.
    const fs::path folder = fs::canonical(roots.sys / "class" / "block" / name, error);
    if (error || !present(roots.dev / name)) return false;
    const bool isPartition = present(folder / "partition");
    // A partitioned disk is left out here, since its partitions have entries of their own.
    if (!isPartition && hasPartitions(folder)) return false;
    const fs::path diskFolder = isPartition ? folder.parent_path() : folder;
    const std::string diskName = diskFolder.filename().string();
    const std::int64_t scsiType = number(diskFolder / "device" / "type");

    drive.device = (roots.dev / name).string();
    drive.disk = (roots.dev / diskName).string();
    drive.mediaRemovable = attribute(diskFolder / "removable") == "1";
    const bool optical = diskName.rfind("sr", 0) == 0 || scsiType == 5;
    // Optical is tested first, so an optical drive stays Optical even though its removable flag is
    // set.
    drive.type = optical ? DriveType::Optical : drive.mediaRemovable ? DriveType::Removable : DriveType::Fixed;
    drive.bus = busOf(roots.sys, diskFolder, scsiType);
    // An unreadable number comes back as -1 and is raised to 0.
    drive.partition = isPartition ? static_cast<int>(std::max<std::int64_t>(number(folder / "partition"), 0)) : 0;
    drive.vendor = attribute(diskFolder / "device" / "vendor");
    drive.model = attribute(diskFolder / "device" / "model");
    drive.revision = attribute(diskFolder / "device" / "rev");
    // A size of 0, or one that cannot be read, counts as no medium.
    drive.medium = number(folder / "size") > 0;
    return true;
}

std::vector<DriveRecord> systemDrives() { return listDrives(DriveRoots{}); }

} // namespace

bool isHotPlug(const DriveRecord& drive) {
    // One sign is enough: a USB disk whose removable flag is 0 still counts.
    return drive.mediaRemovable || drive.bus == DriveBus::Usb || drive.bus == DriveBus::Ieee1394 ||
           drive.bus == DriveBus::Atapi;
}

std::vector<DriveRecord> listDrives(const DriveRoots& roots) {
    const auto mounts = mountsByNode(roots);
    const auto labels = labelsByNode(roots);
    const SpaceReader space = roots.space ? roots.space : SpaceReader(statvfsSpace);
    std::vector<DriveRecord> drives;
    std::error_code error;
    for (fs::directory_iterator it(roots.sys / "class" / "block", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        DriveRecord drive;
        // The name test comes first and spares virtual devices the sysfs reads; a record
        // readVolume refused may be partly filled and is dropped.
        if (isVirtual(name) || !readVolume(roots, name, drive)) continue;
        if (const auto label = labels.find(name); label != labels.end()) drive.label = label->second;
        if (const auto mount = mounts.find(name); mount != mounts.end()) {
            drive.mountPoint = mount->second.point;
            drive.fileSystem = mount->second.type;
            // When the reading fails the volume is still listed, with hasSizes false.
            drive.hasSizes = space(drive.mountPoint, drive.freeBytes, drive.totalBytes);
        }
        // A volume nothing mounted has no drive of its own unless it can come and go.
        if (drive.mountPoint.empty() && !isHotPlug(drive)) continue;
        drives.push_back(std::move(drive));
    }
    // A folder is read in no fixed order, so the list is sorted. Names compare as text:
    // "/dev/sdb10" comes before "/dev/sdb2".
    std::sort(drives.begin(), drives.end(),
              [](const DriveRecord& a, const DriveRecord& b) { return a.device < b.device; });
    return drives;
}

std::string decodeLabelLinkName(const std::string& linkName) {
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < linkName.size(); ++i) {
        // Both digits must lie inside the name. "My\x20Disk" gives 2 * 16 + 0 = 32, a blank; an
        // escape with a wrong digit is copied unchanged.
        if (linkName[i] == '\\' && i + 3 < linkName.size() && linkName[i + 1] == 'x') {
            const int high = hexValue(linkName[i + 2]);
            const int low = hexValue(linkName[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += linkName[i];
    }
    return out;
}

std::vector<DriveRecord> listDrives() {
    std::function<std::vector<DriveRecord>()> hook;
    {
        // The lock covers only the copy. The hook runs after it is freed, so it can call
        // setDriveListHook without a deadlock.
        std::lock_guard guard(hookLock);
        hook = listHook;
    }
    return hook ? hook() : systemDrives();
}

void setDriveListHook(std::function<std::vector<DriveRecord>()> hook) {
    // A listing that has already copied the former hook still finishes with it.
    std::lock_guard guard(hookLock);
    listHook = std::move(hook);
}

} // namespace platform
