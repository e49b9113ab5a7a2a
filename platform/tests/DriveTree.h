/*
 * Builds a fake machine in a temporary folder for tests of the drive listing. Each disk or
 * partition gets a folder in a sysfs-like tree, a link in class/block and a node in dev; mounts,
 * labels and sizes are added separately by name. roots() then hands the paths and a fake size
 * reader to the code under test. Disks must be added before their partitions, and roots() called
 * after the last space().
 */
#pragma once

#include "platform/DriveList.h"
#include "platform/tests/TempDir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace testing_support {

// A small copy of a machine's block devices: the kernel's block class and
// device folders, the device nodes with their label links, and the mount table.
class DriveTree {
public:
    // The values go into the device's files as given, padding included. Sectors are the kernel's
    // 512-byte units: 7864320 of them are 3.75 GiB.
    struct Disk {
        const char* vendor;
        const char* model;
        const char* revision;
        int scsiType = 0; // 5: optical
        bool removable = false;
        unsigned long long sectors = 0; // 0: no medium
    };

    DriveTree() {
        std::filesystem::create_directories(sys() / "class" / "block");
        std::filesystem::create_directories(dev() / "disk" / "by-label");
        // The table starts with an entry that has no block device, which the listing must pass
        // over.
        std::ofstream(mountTable()) << "proc /proc proc rw 0 0\n";
    }

    std::filesystem::path sys() const { return dir.path() / "sys"; }
    std::filesystem::path dev() const { return dir.path() / "dev"; }
    std::filesystem::path mountTable() const { return dir.path() / "mounts"; }
    std::string node(const std::string& name) const { return (dev() / name).string(); }

    // A disk whose device folder sits below hostPath (the bus folders name the transport).
    void disk(const std::string& hostPath, const std::string& name, const Disk& d) {
        const auto device = sys() / "devices" / hostPath;
        const auto folder = device / "block" / name;
        std::filesystem::create_directories(folder);
        write(device / "vendor", d.vendor);
        write(device / "model", d.model);
        write(device / "rev", d.revision);
        write(device / "type", std::to_string(d.scsiType));
        // This link leads from the block folder back to the hardware, where vendor, model and type
        // are found; virtualDevice() makes none.
        std::filesystem::create_directory_symlink(device, folder / "device");
        write(folder / "removable", d.removable ? "1" : "0");
        write(folder / "size", std::to_string(d.sectors));
        enter(name, folder);
        // Remembered so that partition() can place its folder inside this one.
        disks[name] = folder;
    }
    void partition(const std::string& diskName, const std::string& name, int number,
                   unsigned long long sectors = 2048) {
        // Throws std::out_of_range when the disk has not been added. As in sysfs, the partition
        // lies inside its disk's folder and has no device link of its own.
        const auto folder = disks.at(diskName) / name;
        std::filesystem::create_directories(folder);
        write(folder / "partition", std::to_string(number));
        write(folder / "size", std::to_string(sectors));
        enter(name, folder);
    }
    // A block device the kernel lists with no device behind it (loop, RAM disk).
    void virtualDevice(const std::string& name) {
        const auto folder = sys() / "devices" / "virtual" / "block" / name;
        std::filesystem::create_directories(folder);
        // A size above zero, so the device is not left out for lack of a medium.
        write(folder / "size", "1024");
        enter(name, folder);
    }
    // Only the node goes; the kernel's folders and any mount entry stay.
    void removeNode(const std::string& name) { std::filesystem::remove(dev() / name); }
    void mount(const std::string& device, const std::string& point, const std::string& type) {
        // Appended, so earlier entries stay. Blanks separate the fields, so a blank inside the
        // mount point must be passed as \040.
        std::ofstream(mountTable(), std::ios::app) << device << ' ' << point << ' ' << type << " rw 0 0\n";
    }
    void label(const std::string& name, const std::string& linkName) {
        // The target is relative to by-label: two folders up is dev, so ../../sdb1 leads to
        // dev/sdb1. linkName must already carry its \xNN escapes.
        std::filesystem::create_symlink("../../" + name, dev() / "disk" / "by-label" / linkName);
    }
    // Sizes the fake file-system reader answers, by mount point; others fail.
    void space(const std::string& point, unsigned long long freeBytes, unsigned long long totalBytes) {
        sizes[point] = {freeBytes, totalBytes};
    }

    platform::DriveRoots roots() const {
        platform::DriveRoots r;
        r.sys = sys();
        r.dev = dev();
        r.mountTable = mountTable();
        // The reader owns a copy of the sizes, so it can outlive the tree, but it does not see a
        // space() call made after roots().
        r.space = [sizes = sizes](const std::string& point, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
            const auto found = sizes.find(point);
            // The caller's two numbers are left untouched on failure.
            if (found == sizes.end()) return false;
            freeBytes = found->second.first;
            totalBytes = found->second.second;
            return true;
        };
        return r;
    }

    // One machine with a drive of every kind the listing tells apart.
    void sampleMachine() {
        const std::string ata = "pci0000:00/0000:00:17.0/";
        const std::string usb = "pci0000:00/0000:00:14.0/";
        disk(ata + "ata1/host0/target0:0:0/0:0:0:0", "sda", {"ATA", "Samsung SSD 860", "2B6Q", 0, false, 500118192});
        partition("sda", "sda1", 1); // not mounted: no drive
        partition("sda", "sda2", 2);
        mount("/dev/sda2", "/", "ext4");
        // 50 GiB free of 250 GiB.
        space("/", 50ULL << 30, 250ULL << 30);

        disk(usb + "usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "sdb",
             {"Generic ", "Flash Disk      ", "8.07", 0, true, 7864320});
        partition("sdb", "sdb1", 1, 7862272);
        label("sdb1", "MY\\x20STICK");
        // The constructor makes only by-label, so this folder is needed before the link.
        std::filesystem::create_directories(dev() / "disk" / "by-uuid");
        std::filesystem::create_symlink("../../sdb1", dev() / "disk" / "by-uuid" / "1234-ABCD");
        // Mounted through the by-uuid link, so comparing device names alone would not find sdb1.
        mount("/dev/disk/by-uuid/1234-ABCD", "/media/user/MY\\040STICK", "vfat");
        // The key is the decoded mount point, with a real blank where the table has \040. The
        // sizes are 1.5 GiB free of 3.75 GiB.
        space("/media/user/MY STICK", 3ULL << 29, 15ULL << 28);

        // The controller's drive: nothing mounted it.
        disk(usb + "usb3/3-2/3-2:1.0/host7/target7:0:0/7:0:0:0", "sdc", {"KOLV", "PLC Storage", "1.00", 0, true, 65536});
        label("sdc", "KOLV");

        // A card reader with an empty slot: removable, with 0 sectors.
        disk(usb + "usb2/2-4/2-4:1.0/host8/target8:0:0/8:0:0:0", "sdd", {"Generic-", "SD/MMC", "1.00", 0, true, 0});

        disk(usb + "usb2/2-3/2-3:1.0/host9/target9:0:0/9:0:0:0", "sdg", {"WD", "Elements 2621", "1026", 0, false, 1953458176});
        partition("sdg", "sdg1", 1, 1953456128);
        label("sdg1", "BACKUP");
        mount("/dev/sdg1", "/media/user/BACKUP", "ntfs3"); // its size cannot be read

        // SCSI type 5 on the ATA path, which the listing tells apart from sda by that type.
        disk(ata + "ata2/host1/target1:0:0/1:0:0:0", "sr0", {"HL-DT-ST", "DVDRAM GUD0N", "PF02", 5, true, 1433600});
        label("sr0", "DATA");
        mount("/dev/sr0", "/media/user/DATA", "iso9660");
        // A full disc: nothing free of 700 MiB.
        space("/media/user/DATA", 0, 700ULL << 20);

        // Unplugged a moment ago: the kernel still lists it, its node has gone, its mount stays.
        disk(usb + "usb2/2-2/2-2:1.0/host10/target10:0:0/10:0:0:0", "sdf", {"Old", "Stick", "1.0", 0, true, 4096});
        partition("sdf", "sdf1", 1);
        removeNode("sdf");
        removeNode("sdf1");
        mount("/dev/sdf1", "/media/user/GONE", "vfat");
        mount("/dev/sde1", "/media/user/OLD", "vfat"); // stale: nothing of it is left

        virtualDevice("loop0");
        // Mounted and with a node, so only the absent device link keeps it out of the list.
        mount("/dev/loop0", "/snap/core/1", "squashfs");
    }

private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        // The line end is part of the fake, since sysfs values end in one too; a reader has to
        // strip it.
        std::ofstream(file) << text << "\n";
    }
    void enter(const std::string& name, const std::filesystem::path& folder) {
        // class/block is a flat folder of links, so partitions stand beside their disks there.
        std::filesystem::create_directory_symlink(folder, sys() / "class" / "block" / name);
        // The node is a regular file with one zero byte, so building the tree takes no root rights
        // and touches no real device.
        std::ofstream(dev() / name).put('\0');
    }

    TempDir dir;
    std::map<std::string, std::filesystem::path> disks;
    // By mount point: free bytes first, then total bytes.
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> sizes;
};

} // namespace testing_support
