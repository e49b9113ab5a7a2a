#include "SerialPort.h"

#include "TermiosPort.h"

#include <mutex>

namespace platform {
namespace {
std::mutex factoryLock;
SerialPortFactory installed;
} // namespace

std::unique_ptr<SerialPort> makeSerialPort() {
    SerialPortFactory factory;
    {
        std::lock_guard lock(factoryLock);
        factory = installed;
    }
    if (factory) return factory();
    return std::make_unique<TermiosPort>();
}

void setSerialPortFactory(SerialPortFactory factory) {
    std::lock_guard lock(factoryLock);
    installed = std::move(factory);
}

} // namespace platform
