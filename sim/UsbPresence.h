#pragma once

#include "Mode2Setup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// What the machine sees of the controller on USB.
enum class Presence {
    Drive,      // the maker's drive, no port
    Gap,        // neither: the drive has left, the port has not come yet (or never comes)
    Port,       // the virtual COM port
    Restarting, // after an accepted file: nothing until the controller is back
    Gone,       // the port vanished for good
};

const char* toString(Presence presence);

struct PresenceChange {
    std::int64_t timeMs = 0;
    Presence presence = Presence::Port;
};

// What the controller must do with its ports when the presence changes.
enum class PresenceAct {
    Plug,    // the port is there: it can be opened
    Unplug,  // the port is gone: an open one vanishes
    Restart, // the controller restarts: its port vanishes and its shell starts afresh
};

// The timeline of a mode 2 controller on USB: its drive until the engine
// releases it, then its port after a delay, and after an accepted file a
// restart followed by the port, the drive, or nothing. Time moves it on only
// when the engine looks (update): through the drive and port lists, the
// removal request and the reads and events of its port.
class UsbPresence {
public:
    UsbPresence(const UsbSetup& setup, std::int64_t nowMs);

    Presence presence() const { return current; }
    bool portPresent() const { return current == Presence::Port; }
    // Applies everything due by nowMs; returns what the ports must follow, in order.
    std::vector<PresenceAct> update(std::int64_t nowMs);

    std::vector<platform::DriveRecord> drives() const;
    std::vector<platform::SerialDevice> ports() const;
    // The removal request for a disk: true for the maker's drive while it is listed.
    bool release(const std::string& disk, std::int64_t nowMs);
    // The shell accepted a file; its status is due at dueUs (the clock's microseconds).
    void accepted(std::int64_t dueUs);
    // The engine read the port at nowUs: a status due by then is in its hands.
    void read(std::int64_t nowUs);
    // The port vanished in the middle of things and does not come back.
    void lost(std::int64_t nowMs);

    int releases() const { return releaseCount; }
    const std::vector<PresenceChange>& changes() const { return history; }

private:
    void enter(Presence presence, std::int64_t atMs, std::vector<PresenceAct>& acts);
    void comeAfter(std::int64_t fromMs, int delayMs, std::optional<std::int64_t>& at) const;

    UsbSetup setup;
    Presence current = Presence::Port;
    std::optional<std::int64_t> driveLeavesAt;
    std::optional<std::int64_t> portComesAt;
    std::optional<std::int64_t> statusDueUs;
    std::optional<std::int64_t> restartAt;
    std::optional<std::int64_t> backAt;
    int releaseCount = 0;
    std::vector<PresenceChange> history;
};

} // namespace sim
