#pragma once

#include "platform/Clock.h"
#include "platform/InProcessPort.h"
#include "platform/SerialPort.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ctrlorb_testing {

using platform::Bytes;
using platform::InProcessPort;
using platform::PortEvent;

// A scripted far end: every write is handed to `answer` with its index
// (0 for the first write), which may deliver bytes with port.deliver.
struct WirePeer : platform::PortPeer {
    std::function<void(InProcessPort&, const Bytes&, int, std::int64_t)> answer;
    int writes = 0;
    bool refuseOpen = false;

    bool acceptOpen(InProcessPort&) override { return !refuseOpen; }

    void onEvent(InProcessPort& port, const PortEvent& event) override {
        if (event.kind != PortEvent::Kind::Write) return;
        const int index = writes++;
        if (answer) answer(port, event.bytes, index, event.timeMs);
    }
};

// Virtual time plus a serial-port factory whose ports all end in one peer.
class WireFixture {
public:
    explicit WireFixture(platform::PortPeer& peer, std::int64_t startMs = 1000) : clock(startMs), installed(clock) {
        platform::setSerialPortFactory([this, &peer] {
            auto port = std::make_unique<InProcessPort>(&peer);
            std::lock_guard guard(lock);
            ports.push_back(port.get());
            return port;
        });
    }
    ~WireFixture() { platform::setSerialPortFactory({}); }

    // The ports made so far, oldest first; valid while their owners live.
    std::vector<InProcessPort*> madePorts() {
        std::lock_guard guard(lock);
        return ports;
    }

    platform::VirtualClock clock;

private:
    platform::ScopedClock installed;
    std::mutex lock;
    std::vector<InProcessPort*> ports;
};

} // namespace ctrlorb_testing
