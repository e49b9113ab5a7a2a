/*
 * Lists serial ports from a process-wide replaceable source, or from the platform's devices when
 * that source is empty.
 */
#include "SystemSerialPorts.h"

#include "platform/SerialDevices.h"

namespace {

SystemSerialPortSource& replacement() {
    static SystemSerialPortSource source;
    return source;
}

} // namespace

std::vector<SystemSerialPort> systemSerialPorts() {
    // No list is kept here, so each call asks the source or the system anew.
    if (replacement()) return replacement()();
    std::vector<SystemSerialPort> ports;
    for (const platform::SerialDevice& device : platform::listSerialDevices())
        ports.push_back({device.devicePath, device.name});
    return ports;
}

void setSystemSerialPortSource(SystemSerialPortSource source) {
    replacement() = std::move(source);
}
