#include "SerialDevices.h"

#include "DeviceIdentity.h"
#include "PlatformError.h"
#include "PortMap.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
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

// The kernel's number of the tty, from its "dev" file; the node in /dev where that is missing.
std::optional<DeviceIdentity> ttyIdentity(const fs::path& ttyFolder,
                                          const std::string& devicePath) {
    if (auto numbered = characterDeviceNumbered(attribute(ttyFolder / "dev"))) return numbered;
    return identityOf(devicePath);
}

// A "COMn" link of the port folder that reaches something, through any number of links.
struct PortLink {
    int number = 0;
    std::string name;
    fs::path target;
    DeviceIdentity reaches;
};

std::vector<PortLink> portLinks() {
    std::vector<PortLink> links;
    const fs::path folder = portLinkFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return links;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        PortLink link;
        link.name = it->path().filename().string();
        link.number = comNumberOfName(link.name);
        if (link.number <= 0) continue;
        const auto reached = identityOf(it->path());
        std::error_code ignored;
        link.target = fs::canonical(it->path(), ignored);
        if (!reached || ignored) continue;
        link.reaches = *reached;
        links.push_back(std::move(link));
    }
    return links;
}

// The device under a link's name: the user chose that name.
SerialDevice namedByLink(SerialDevice device, const PortLink& link) {
    device.comNumber = link.number;
    device.name = link.name;
    device.devicePath = link.target.string();
    return device;
}

} // namespace

std::vector<SerialDevice> listSerialDevices(const fs::path& sysRoot) {
    const std::vector<PortLink> links = portLinks();
    std::vector<bool> linkUsed(links.size());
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
        SerialDevice device;
        device.devicePath = "/dev/" + ttyFolder.filename().string();
        readUsbTexts(sysRoot, ttyFolder, device);
        // Every link that reaches the device is a port of its own name, with the device's texts.
        bool linked = false;
        if (const auto identity = ttyIdentity(ttyFolder, device.devicePath)) {
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (links[i].reaches != *identity) continue;
                devices.push_back(namedByLink(device, links[i]));
                linkUsed[i] = linked = true;
            }
        }
        if (linked) continue;
        // A number whose link reaches something else is not this device's.
        const int number = comNumberOfDevice(device.devicePath);
        if (number <= 0 || std::any_of(links.begin(), links.end(),
                                       [&](const PortLink& link) { return link.number == number; }))
            continue;
        device.comNumber = number;
        device.name = comName(number);
        devices.push_back(device);
    }
    // Links to what the kernel does not list as a serial device (a pseudo-terminal, a test's file).
    for (std::size_t i = 0; i < links.size(); ++i)
        if (!linkUsed[i]) devices.push_back(namedByLink({}, links[i]));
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
