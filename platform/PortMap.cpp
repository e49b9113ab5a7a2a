/*
 * Translates between COM numbers and device paths in both directions. Links named "COMn" in the
 * link folder are asked first, and a fixed table of device prefixes answers for numbers that no
 * link has taken. Both directions must keep that precedence, or a number and its device would no
 * longer lead back to each other. Nothing is cached, so each call sees the folder and the
 * environment as they are then.
 */
#include "PortMap.h"

#include "DeviceIdentity.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

struct FixedRange {
    int firstNumber;
    const char* devicePrefix;
};

// 32 numbers each: the board ports, USB serial converters, USB modems (CDC ACM).
constexpr FixedRange fixedRanges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int numbersPerRange = 32;

// Number 40 falls in the range that starts at 33, so it gives "/dev/ttyUSB7"; 97 lies past the
// last range and gives an empty path.
std::string fixedDevicePath(int number) {
    for (const auto& range : fixedRanges)
        if (number >= range.firstNumber && number < range.firstNumber + numbersPerRange)
            return range.devicePrefix + std::to_string(number - range.firstNumber);
    return {};
}

// The inverse of fixedDevicePath: "/dev/ttyUSB7" gives 33 + 7 = 40. Returns 0 for a path outside
// the table.
int fixedNumber(const std::string& devicePath) {
    for (const auto& range : fixedRanges) {
        const std::string_view prefix = range.devicePrefix;
        if (devicePath.size() <= prefix.size() || devicePath.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = devicePath.substr(prefix.size());
        // At most two digits, so std::stoi cannot overflow.
        if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "/dev/ttyS07" is not a path that fixedDevicePath builds, so it must not pass for
        // "/dev/ttyS7".
        if (digits.size() == 2 && digits[0] == '0') continue;
        const int index = std::stoi(digits);
        if (index < numbersPerRange) return range.firstNumber + index;
    }
    return 0;
}

bool linkLeadsTo(const fs::path& link, const fs::path& device) {
    // Through any number of links; a device under another node of its number is itself.
    const auto reached = identityOf(link);
    const auto wanted = identityOf(device);
    if (reached && wanted) return *reached == *wanted;
    // A device that is not there now still matches a link written for it.
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error) return false;
    // A relative target counts from the folder that holds the link, not from the working
    // directory.
    if (target.is_relative()) target = link.parent_path() / target;
    return target.lexically_normal() == device.lexically_normal();
}

} // namespace

std::string comName(int number) { return "COM" + std::to_string(number); }

int comNumberOfName(const std::string& name) {
    // Twelve characters leave at most nine digits, which fit even a 32-bit long, so std::stol
    // cannot throw for range.
    if (name.size() < 4 || name.size() > 12 || name.compare(0, 3, "COM") != 0) return 0;
    const std::string digits = name.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return 0;
    const long value = std::stol(digits);
    return value > 0 && value <= 0x7FFFFFFF ? static_cast<int>(value) : 0;
}

fs::path portLinkFolder() {
    if (const char* folder = std::getenv("FENDRA_PORT_DIR"); folder && *folder) return folder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "fendra" / "ports";
    return {};
}

std::string devicePathOf(int number) {
    if (number <= 0) return {};
    const fs::path folder = portLinkFolder();
    if (!folder.empty()) {
        const fs::path link = folder / comName(number);
        std::error_code error;
        // A link that leads nowhere still takes the number: the port is then missing.
        if (fs::exists(fs::symlink_status(link, error))) return link.string();
    }
    return fixedDevicePath(number);
}

int comNumberOfDevice(const std::string& devicePath) {
    if (devicePath.empty()) return 0;
    const fs::path folder = portLinkFolder();
    int found = 0;
    std::error_code error;
    if (!folder.empty() && fs::is_directory(folder, error)) {
        fs::directory_iterator it(folder, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            const int number = comNumberOfName(it->path().filename().string());
            // The number is tested first, so a link is resolved only if it could lower the result.
            // The folder's order does not matter.
            if (number > 0 && (found == 0 || number < found) && linkLeadsTo(it->path(), devicePath))
                found = number;
        }
    }
    if (found > 0) return found;
    // The fixed rule names the device only while no link has taken its number.
    const int number = fixedNumber(fs::path(devicePath).lexically_normal().string());
    // With a link COM33 present, devicePathOf(33) returns the link's path, not "/dev/ttyUSB0", so
    // that device gets 0 here.
    return number > 0 && devicePathOf(number) == fixedDevicePath(number) ? number : 0;
}

} // namespace platform
