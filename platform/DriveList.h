#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// What kind of drive a volume is on, as the drive listing sorts them.
enum class DriveType { Removable, Fixed, Optical };

// How the drive is attached; USB, FireWire and ATAPI drives can come and go.
enum class DriveBus { Other, Usb, Ieee1394, Atapi };

// One volume of the machine: a partition, or a disk that has none.
struct DriveRecord {
    std::string device; // the volume's node, e.g. "/dev/sdb1"
    std::string disk;   // the whole disk's node, e.g. "/dev/sdb"
    DriveType type = DriveType::Fixed;
    DriveBus bus = DriveBus::Other;
    bool mediaRemovable = false; // the disk's removable flag
    int partition = 0;           // 0 for a disk without partitions
    std::string vendor;          // identification as the disk reports it, trimmed
    std::string model;
    std::string revision;
    bool medium = true; // false: a drive without a medium (empty card reader or optical drive)
    std::string label;
    std::string fileSystem; // known only while mounted
    std::string mountPoint; // empty when not mounted
    bool hasSizes = false;  // the sizes of its mounted file system could be read
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};

// A drive that can come and go: removable flag, USB, FireWire or ATAPI.
bool isHotPlug(const DriveRecord& drive);

// Free bytes for an unprivileged user and total bytes of the file system mounted at mountPoint.
using SpaceReader = std::function<bool(const std::string& mountPoint, std::uint64_t& freeBytes,
                                       std::uint64_t& totalBytes)>;

// Where the listing looks; tests point it at a fixture tree.
struct DriveRoots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
    std::filesystem::path mountTable = "/proc/self/mounts";
    SpaceReader space; // empty: statvfs
};

// The volumes that have a node: the mounted ones, and hot-plug ones also when
// nothing mounted them. Ordered by node name.
std::vector<DriveRecord> listDrives(const DriveRoots& roots);

// The machine's volumes, or the hook's when one is installed.
std::vector<DriveRecord> listDrives();

// The volume label a link name of the device manager's label folder stands for:
// it writes "\xNN" for each byte it does not keep as it is.
std::string decodeLabelLinkName(const std::string& linkName);

// Replaces the system's drive listing (tests, simulator); an empty function restores it.
void setDriveListHook(std::function<std::vector<DriveRecord>()> hook);

} // namespace platform
