#include "DriveList.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::mutex hookLock;
std::function<std::vector<std::string>()> listHook;

// /proc/mounts escapes blanks and a few other bytes as octal.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::map<std::string, std::string> labelsByDevice() {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        const auto target = std::filesystem::canonical(entry.path(), ec);
        if (!ec) labels[target.string()] = decodeLabelLinkName(entry.path().filename().string());
    }
    return labels;
}

// The whole-disk name of a partition device ("sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0").
std::string diskOf(const std::string& device) {
    std::error_code ec;
    const std::filesystem::path sys = std::filesystem::path("/sys/class/block") / device;
    const auto real = std::filesystem::canonical(sys, ec);
    if (ec) return device;
    if (std::filesystem::exists(real / "partition")) return real.parent_path().filename().string();
    return device;
}

bool readFlag(const std::string& path) {
    std::ifstream in(path);
    int value = 0;
    return (in >> value) && value != 0;
}

std::vector<std::string> systemDriveLines() {
    std::vector<std::string> lines;
    std::ifstream mounts("/proc/mounts");
    const auto labels = labelsByDevice();
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint)) continue;
        if (device.rfind("/dev/", 0) != 0) continue;
        std::error_code ec;
        const std::string real = std::filesystem::canonical(device, ec).string();
        if (ec) continue;
        const std::string name = std::filesystem::path(real).filename().string();
        const std::string disk = diskOf(name);
        const bool removable = readFlag("/sys/block/" + disk + "/removable");
        const bool optical = disk.rfind("sr", 0) == 0;
        const auto label = labels.find(real);
        std::string text = unescapeMountField(mountPoint) + " " + (label != labels.end() ? label->second : "");
        text += optical ? " Device CD-ROM / DVD-ROM" : removable ? " Removable device" : " Hard Disk";
        lines.push_back(text);
    }
    return lines;
}

} // namespace

std::string decodeLabelLinkName(const std::string& linkName) {
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < linkName.size(); ++i) {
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

std::vector<std::string> listDriveLines() {
    std::function<std::vector<std::string>()> hook;
    {
        std::lock_guard guard(hookLock);
        hook = listHook;
    }
    return hook ? hook() : systemDriveLines();
}

void setDriveListHook(std::function<std::vector<std::string>()> hook) {
    std::lock_guard guard(hookLock);
    listHook = std::move(hook);
}

} // namespace platform
