#pragma once

#include "sim/ModbusSlave.h"
#include "sim/ServedController.h"

#include "platform/SerialPort.h"
#include "platform/tests/TempDir.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace simtest {

// A controller served on a pseudo-terminal as COMn of a private port folder, which
// the process's port map uses while the line lives. The real clock runs it.
class ServedLine {
public:
    explicit ServedLine(int comNumber = 99) : served(comNumber, folder.path()) {
        ::setenv("FENDRA_PORT_DIR", folder.path().c_str(), 1);
    }
    ~ServedLine() { ::unsetenv("FENDRA_PORT_DIR"); }
    ServedLine(const ServedLine&) = delete;
    ServedLine& operator=(const ServedLine&) = delete;

    sim::Controller& controller() { return served.controller(); }

    testing_support::TempDir folder;
    sim::ServedController served;
};

// A Modbus request of the identity slave's: read count registers from start.
inline platform::Bytes modbusRead(std::uint16_t start, std::uint16_t count) {
    platform::Bytes frame{1, 3, static_cast<unsigned char>(start >> 8), static_cast<unsigned char>(start & 0xFF), 0,
                          static_cast<unsigned char>(count)};
    sim::appendModbusCrc(frame);
    return frame;
}

// Takes from the port until what came ends with tail, or a generous bound has passed (real time).
inline std::string takeUntil(platform::SerialPort& port, const std::string& tail) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0) break;
        const platform::Bytes got = port.takeAvailable();
        out.append(got.begin(), got.end());
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

} // namespace simtest
