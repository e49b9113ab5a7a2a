/*
 * Keeps the controller's USB presence as a state machine whose optional due times update() works
 * off, returning the port acts in order. A restart takes three calls in sequence: accepted()
 * stores when the status is due, read() turns the first read from then on into a restart time, and
 * a later update() carries it out. The drive and port lists show the current state without
 * advancing it, so update() has to run first.
 */
#include "UsbPresence.h"

namespace sim {

const char* toString(Presence presence) {
    switch (presence) {
    case Presence::Drive: return "Drive";
    case Presence::Gap: return "Gap";
    case Presence::Port: return "Port";
    case Presence::Restarting: return "Restarting";
    case Presence::Gone: return "Gone";
    }
    return "?";
}

UsbPresence::UsbPresence(const UsbSetup& usb, std::int64_t nowMs) : setup(usb) {
    if (setup.driveAtStart) {
        current = Presence::Drive;
    } else {
        current = Presence::Gap;
        comeAfter(nowMs, setup.portComesMs, portComesAt);
    }
    history.push_back({nowMs, current});
    // With portComesMs 0 this already enters Port; the Plug act is dropped here, but portPresent()
    // shows the result.
    update(nowMs);
}

// A negative delay means never: the time is cleared, so update() finds nothing due.
void UsbPresence::comeAfter(std::int64_t fromMs, int delayMs, std::optional<std::int64_t>& at) const {
    if (delayMs >= 0) at = fromMs + delayMs;
    else at.reset();
}

void UsbPresence::enter(Presence presence, std::int64_t atMs, std::vector<PresenceAct>& acts) {
    const bool hadPort = current == Presence::Port;
    current = presence;
    history.push_back({atMs, presence});
    if (presence == Presence::Port) acts.push_back(PresenceAct::Plug);
    else if (hadPort) acts.push_back(presence == Presence::Restarting ? PresenceAct::Restart : PresenceAct::Unplug);
}

std::vector<PresenceAct> UsbPresence::update(std::int64_t nowMs) {
    std::vector<PresenceAct> acts;
    // One late call may cross several states, each entered at its own due time rather than nowMs.
    // With driveLeavesAt 1000 and portComesMs 500, update(2000) records Gap at 1000 and Port at
    // 1500.
    for (bool moved = true; moved;) {
        moved = false;
        if (current == Presence::Drive && driveLeavesAt && nowMs >= *driveLeavesAt) {
            enter(Presence::Gap, *driveLeavesAt, acts);
            comeAfter(*driveLeavesAt, setup.portComesMs, portComesAt);
            driveLeavesAt.reset();
            moved = true;
        } else if (current == Presence::Gap && portComesAt && nowMs >= *portComesAt) {
            enter(Presence::Port, *portComesAt, acts);
            portComesAt.reset();
            moved = true;
        } else if (current == Presence::Port && restartAt && nowMs >= *restartAt) {
            enter(Presence::Restarting, *restartAt, acts);
            backAt = *restartAt + setup.backMs;
            restartAt.reset();
            moved = true;
        } else if (current == Presence::Restarting && backAt && nowMs >= *backAt) {
            const std::int64_t at = *backAt;
            backAt.reset();
            switch (setup.afterRestart) {
            case AfterRestart::Port: enter(Presence::Port, at, acts); break;
            // driveLeavesAt is empty by now, so the drive stays until release() is called again.
            case AfterRestart::Drive: enter(Presence::Drive, at, acts); break;
            case AfterRestart::Nothing: enter(Presence::Gone, at, acts); break;
            }
            moved = true;
        }
    }
    return acts;
}

std::vector<platform::DriveRecord> UsbPresence::drives() const {
    std::vector<platform::DriveRecord> out = setup.otherDrives;
    if (current == Presence::Drive) out.push_back(setup.drive);
    return out;
}

std::vector<platform::SerialDevice> UsbPresence::ports() const {
    std::vector<platform::SerialDevice> out = setup.otherPorts;
    if (current == Presence::Port) out.push_back(setup.port);
    return out;
}

bool UsbPresence::release(const std::string& disk, std::int64_t nowMs) {
    if (current != Presence::Drive || disk != setup.drive.disk) return false;
    ++releaseCount;
    // A repeated request is counted but does not postpone a departure already scheduled.
    if (!driveLeavesAt) comeAfter(nowMs, setup.driveLeavesMs, driveLeavesAt);
    return true;
}

void UsbPresence::accepted(std::int64_t dueUs) { statusDueUs = dueUs; }

void UsbPresence::read(std::int64_t nowUs) {
    if (!statusDueUs || nowUs < *statusDueUs) return;
    statusDueUs.reset();
    // The delay runs from the read, not from the due time, in whole milliseconds: nowUs 2500900
    // with restartMs 100 gives 2600.
    restartAt = nowUs / 1000 + setup.restartMs;
}

void UsbPresence::lost(std::int64_t nowMs) {
    std::vector<PresenceAct> ignored; // the port has vanished already
    enter(Presence::Gone, nowMs, ignored);
    restartAt.reset();
    // Without this, a later read() could still schedule a restart for the lost port.
    statusDueUs.reset();
}

} // namespace sim
