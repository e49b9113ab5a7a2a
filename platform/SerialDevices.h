#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// One serial device of the machine as the user chooses it: by its COM name.
struct SerialDevice {
    int comNumber = 0;
    std::string name;       // "COMn"
    std::string devicePath; // the device itself, also when a link names it
    // The USB device's own texts and ids; empty for a port that is not on USB.
    std::string vendor;
    std::string product;
    std::string vendorId;  // four hex digits, as the device reports them
    std::string productId;
};

// The serial devices the kernel lists under sysRoot ("/sys" on a running
// machine), ordered by COM number. Every link of the port folder that reaches a
// device, through any number of links, is a port of the link's name with the
// device's texts; a device no link reaches is listed under the fixed rule, where
// that gives it a number. Devices are told apart by their device numbers. Links
// to anything else that exists are ports of their names without texts. Board
// ports with no UART behind them are left out. A machine without the tty class
// has no devices; a class folder that cannot be read raises PlatformError.
std::vector<SerialDevice> listSerialDevices(const std::filesystem::path& sysRoot);

// The machine's serial devices, or the hook's when one is installed.
std::vector<SerialDevice> listSerialDevices();

// Replaces the system's listing (tests, and programs that present a device of
// their own, such as a controller on a pseudo-terminal); an empty function restores it.
void setSerialDeviceListHook(std::function<std::vector<SerialDevice>()> hook);

// The maker's name a port is known by: the name that goes with its USB vendor
// id when the id is a known chip maker's (the chip's maker names the driver,
// whatever maker the device itself reports), else the device's own maker text.
std::string vendorText(const SerialDevice& device);

// The device as a line of a port list, for example "STMicroelectronics STM32 Virtual
// ComPort (COM65)"; the kernel's device name stands in for missing USB texts.
std::string describe(const SerialDevice& device);

} // namespace platform
