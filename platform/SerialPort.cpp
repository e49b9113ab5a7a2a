/*
 * Picks the kind of serial port the process gets, and runs the wait that hands arriving input to a
 * caller until a deadline.
 */
#include "SerialPort.h"

#include "Clock.h"
#include "PortMap.h"
#include "SystemError.h"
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
        // Copied so that the factory runs with the lock released; one that calls
        // setSerialPortFactory itself would otherwise deadlock.
        factory = installed;
    }
    if (factory) return factory();
    return std::make_unique<TermiosPort>();
}

void setSerialPortFactory(SerialPortFactory factory) {
    std::lock_guard lock(factoryLock);
    installed = std::move(factory);
}

std::string lostPortText(int comNumber, int error) {
    return comName(comNumber) + ": the port was lost: " + systemErrorText(error);
}

bool awaitInput(SerialPort& port, std::int64_t untilMs, const std::function<bool()>& onInput, bool endWhenLost) {
    Clock& time = clock();
    while (time.nowMs() < untilMs) {
        if (port.waitForInput(untilMs)) {
            if (onInput()) return true;
            continue;
        }
        // Woken before its time without bytes: nothing more can come.
        if (endWhenLost && !port.lostReason().empty()) break;
        // Without this sleep, a dead port's wait would return at once and the loop would spin
        // until untilMs.
        time.sleepMs(untilMs - time.nowMs());
    }
    // Reached even when untilMs had passed on entry, so onInput runs at least once.
    return onInput();
}

} // namespace platform
