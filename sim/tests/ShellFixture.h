#pragma once

#include "SimFixture.h"

#include <string>

namespace simtest {

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A mode 2 controller on COM 3, its port opened at the shell's settings.
class ShellFixture : public SimFixture {
protected:
    void start(const sim::Mode2Setup& setup = {}) {
        controller.setMode2(setup);
        openAt(sim::Shell::baud, platform::Parity::None);
    }
    // Writes, lets waitMs pass and returns what arrived (reading lets the shell act on time).
    std::string say(const std::string& s, int waitMs = 50) { return str(exchange(text(s), waitMs)); }
    std::string wait(int ms) {
        virtualClock.advance(ms);
        return str(port->takeAvailable());
    }
};

} // namespace simtest
