#include "SerialDevices.h"

#include "PlatformError.h"
#include "PortMap.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

std::mutex hookLock;
std::function<std::vector<SerialDevice>()> listHook;

// USB vendor ids of the serial chips' makers, as their drivers name the ports.
struct KnownVendor {
    const char* id;
    const char* name;
};
constexpr KnownVendor knownVendors[] = {
    {"0483", "STMicroelectronics"}, {"0403", "FTDI"}, {"067b", "Prolific"}, {"10c4", "Silicon Labs"}};

// The first line of a sysfs attribute, without its line end; empty when absent.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A serial8250 port with no UART found reports type 0 (unknown) and cannot be used.
bool isEmptyBoardPort(const fs::path& ttyFolder) {
    return attribute(ttyFolder / "type") == "0";
}

// The USB device above the tty's device folder: the first folder that has an idVendor.
void readUsbTexts(const fs::path& sysRoot, const fs::path& ttyFolder, SerialDevice& device) {
    std::error_code error;
    fs::path folder = fs::canonical(ttyFolder / "device", error);
    if (error) return;
    const fs::path root = fs::canonical(sysRoot, error);
    if (error) return;
    for (; !folder.empty() && folder != root && folder != folder.parent_path();
         folder = folder.parent_path()) {
        if (!fs::exists(folder / "idVendor", error)) continue;
        device.vendor = attribute(folder / "manufacturer");
        device.product = attribute(folder / "product");
        device.vendorId = attribute(folder / "idVendor");
        device.productId = attribute(folder / "idProduct");
        return;
    }
}

// Every link of the folder that leads to an existing device is a port of its own
// name, also where another link, or the fixed rule, names the same device: the
// user chose that name. A device listed already lends the link its USB texts.
void addLinkedPorts(std::vector<SerialDevice>& devices) {
    const fs::path folder = portLinkFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return;
    const std::vector<SerialDevice> listed = devices;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const int number = comNumberOfName(name);
        if (number <= 0) continue;
        std::error_code ignored;
        const fs::path target = fs::canonical(it->path(), ignored);
        if (ignored) continue;
        if (std::any_of(devices.begin(), devices.end(),
                        [&](const SerialDevice& d) { return d.comNumber == number; }))
            continue;
        SerialDevice device;
        const auto same = std::find_if(listed.begin(), listed.end(), [&](const SerialDevice& d) {
            return fs::equivalent(d.devicePath, target, ignored);
        });
        if (same != listed.end()) device = *same;
        device.comNumber = number;
        device.name = name;
        device.devicePath = target.string();
        devices.push_back(device);
    }
}

} // namespace

std::vector<SerialDevice> listSerialDevices(const fs::path& sysRoot) {
    std::vector<SerialDevice> devices;
    std::error_code error;
    const fs::path ttyClass = sysRoot / "class" / "tty";
    fs::directory_iterator it(ttyClass, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw PlatformError(ttyClass.string() + ": " + error.message());
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path ttyFolder = it->path();
        std::error_code ignored;
        // Virtual terminals and pseudo-terminals have no device behind them.
        if (!fs::exists(ttyFolder / "device", ignored) || isEmptyBoardPort(ttyFolder)) continue;
        const std::string devicePath = "/dev/" + ttyFolder.filename().string();
        const int number = comNumberOfDevice(devicePath);
        if (number <= 0) continue;
        SerialDevice device;
        device.comNumber = number;
        device.name = comName(number);
        device.devicePath = devicePath;
        readUsbTexts(sysRoot, ttyFolder, device);
        devices.push_back(device);
    }
    addLinkedPorts(devices);
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.comNumber < b.comNumber; });
    return devices;
}

std::vector<SerialDevice> listSerialDevices() {
    std::function<std::vector<SerialDevice>()> hook;
    {
        std::lock_guard guard(hookLock);
        hook = listHook;
    }
    return hook ? hook() : listSerialDevices("/sys");
}

void setSerialDeviceListHook(std::function<std::vector<SerialDevice>()> hook) {
    std::lock_guard guard(hookLock);
    listHook = std::move(hook);
}

std::string vendorText(const SerialDevice& device) {
    std::string id = device.vendorId;
    for (char& c : id)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& known : knownVendors)
        if (id == known.id) return known.name;
    return device.vendor;
}

std::string describe(const SerialDevice& device) {
    std::string text = vendorText(device);
    if (!device.product.empty()) text += (text.empty() ? "" : " ") + device.product;
    if (text.empty()) text = fs::path(device.devicePath).filename().string();
    return text + " (" + device.name + ")";
}

} // namespace platform
