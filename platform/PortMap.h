#pragma once

#include <filesystem>
#include <string>

namespace platform {

// "COMn" stays the system's name of a serial port everywhere; this map turns n
// into a device path and back. A link named "COMn" in the link folder wins;
// otherwise COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31 and
// COM65-96 /dev/ttyACM0-31.

// "COM" followed by the decimal number.
std::string comName(int number);

// The folder of "COMn" links: $FENDRA_PORT_DIR when set, else ~/.config/fendra/ports.
// Empty when neither can be named.
std::filesystem::path portLinkFolder();

// The device behind COM number; empty when the number is mapped to nothing.
std::string devicePathOf(int number);

// The COM number that leads to the device; 0 when none does. Where several
// links lead to it, the lowest number.
int comNumberOfDevice(const std::string& devicePath);

// n of a port name "COMn" (n > 0, no leading zero); 0 for any other name.
int comNumberOfName(const std::string& name);

} // namespace platform
