#pragma once

#include <filesystem>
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
// machine) that have a COM number, then the ports of the link folder that lead
// to an existing device and are not listed already; ordered by COM number.
// Board ports with no UART behind them are left out.
std::vector<SerialDevice> listSerialDevices(const std::filesystem::path& sysRoot = "/sys");

// The device as a line of a port list, for example "STMicroelectronics STM32 Virtual
// ComPort (COM65)"; the kernel's device name stands in for missing USB texts.
std::string describe(const SerialDevice& device);

} // namespace platform
