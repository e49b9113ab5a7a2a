#pragma once

#include <functional>
#include <string>
#include <vector>

// One serial port as the system lists it: where it is, and the port text the
// window offers for it ("COMn").
struct SystemSerialPort {
    std::string device;
    std::string port;
};

using SystemSerialPortSource = std::function<std::vector<SystemSerialPort>()>;

// The machine's serial devices by their COM names, from the port layer; or what
// a replacement gives (tests list the ports they need). An empty function
// restores the port layer.
std::vector<SystemSerialPort> systemSerialPorts();
void setSystemSerialPortSource(SystemSerialPortSource source);
