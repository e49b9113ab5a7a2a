#pragma once

#include "sim/Controller.h"

#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace simtest {

using platform::Bytes;

// "01 03 FD" -> {0x01, 0x03, 0xFD}
inline Bytes hex(const std::string& text) {
    std::istringstream in(text);
    Bytes out;
    std::string word;
    while (in >> word) out.push_back(static_cast<unsigned char>(std::stoul(word, nullptr, 16)));
    return out;
}

// A controller on COM 3 and a port made the way the program makes its ports,
// driven by hand on the virtual clock.
class SimFixture : public ::testing::Test {
protected:
    static constexpr int com = 3;

    platform::VirtualClock virtualClock{1000};
    platform::ScopedClock installed{virtualClock};
    sim::Controller controller{com};
    std::unique_ptr<platform::SerialPort> port = platform::makeSerialPort();

    void openAt(int baud, platform::Parity parity) {
        port->setComNumber(com);
        port->setBaud(baud);
        port->setParity(parity);
        port->open();
    }
    void openForModbus() { openAt(sim::modbusBaud, platform::Parity::Even); }

    // Writes the request, lets waitMs pass and returns what has arrived.
    Bytes exchange(const Bytes& request, int waitMs = 100) {
        port->write(request);
        virtualClock.advance(waitMs);
        return port->takeAvailable();
    }
};

} // namespace simtest
