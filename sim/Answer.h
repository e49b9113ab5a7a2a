#pragma once

#include "Faults.h"

#include "platform/SerialPort.h"

#include <cstdint>
#include <vector>

namespace sim {

using platform::Bytes;

// One request a responder understood, with what it answers.
struct Answer {
    Request request = Request::Any;
    Bytes bytes;               // the request as received
    Bytes reply;               // empty: the controller says nothing
    std::vector<Fault> faults; // the faults that act on this request
    std::int64_t workMs = 0;   // the controller works this long before it answers
};

} // namespace sim
