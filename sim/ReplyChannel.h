#pragma once

#include "Answer.h"

#include "platform/InProcessPort.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// How long the controller's replies take to reach the port's owner.
struct Pacing {
    int latencyMs = 1;     // from the end of a request to the start of its reply
    bool wireTime = true;  // each byte takes its character time at the port's settings, in both directions
};

// The line settings that fix how long one byte takes on the wire.
struct WireFormat {
    int baud = 19200;
    int bitsPerByte = 10; // start bit, 8 data bits, parity bit if any, stop bits
};

// The wire format a port's current settings give.
WireFormat wireFormatOf(const platform::InProcessPort& port);

// A part of a reply and the clock time at which it has fully arrived.
struct Delivery {
    Bytes bytes;
    std::int64_t dueMs = 0; // dueUs rounded up to a whole millisecond
    std::int64_t dueUs = 0;
};

// The wire between one port and the controller: paces requests and replies and
// applies the faults that act on a reply's bytes (drop, delay, corrupt, split).
class ReplyChannel {
public:
    void setPacing(const Pacing& newPacing) { pacing = newPacing; }
    const Pacing& currentPacing() const { return pacing; }

    // The port opened or closed: its lines are idle again.
    void reset(int port);
    // count bytes were written at nowUs; returns the microsecond at which the last one has arrived.
    std::int64_t requestArrives(int port, std::size_t count, const WireFormat& format, std::int64_t nowUs);
    // The reply of an answer whose request arrived at arrivedUs, as parts with due times.
    std::vector<Delivery> schedule(int port, const Answer& answer, const WireFormat& format, std::int64_t arrivedUs);

private:
    struct Line {
        std::int64_t txFreeUs = 0; // the port's transmit wire is busy until then
        std::int64_t rxFreeUs = 0; // the controller's transmit wire is busy until then
    };

    std::int64_t wireUs(std::size_t count, const WireFormat& format) const;

    Pacing pacing;
    std::map<int, Line> lines;
};

} // namespace sim
