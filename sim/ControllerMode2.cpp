/*
 * Adds the text shell and the USB presence to the controller. Port events, port reads and looks at
 * the process's device lists each move the USB timeline on to the current time first, and then act
 * on the state found there. Shell output is turned into timed deliveries on the open port. The
 * shell and the presence are created together in setMode2, so a check for one covers the other.
 * Plugging and unplugging wait until the lock is released.
 */
#include "Controller.h"

#include "platform/Clock.h"
#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/SerialDevices.h"

namespace sim {

void Controller::setMode2(const Mode2Setup& setup) {
    bool portPresent;
    {
        std::lock_guard guard(lock);
        Mode2Setup own = setup;
        // The number is filled in before the name, which is built from it: with neither given, a
        // controller on COM 7 becomes "COM7".
        if (own.usb.port.comNumber == 0) own.usb.port.comNumber = com;
        if (own.usb.port.name.empty()) own.usb.port.name = "COM" + std::to_string(own.usb.port.comNumber);
        // The shell needs no programming lines: the controller always runs.
        lines.setLineType(-1);
        shell = std::make_unique<Shell>(own);
        usb = std::make_unique<UsbPresence>(own.usb, platform::clock().nowMs());
        portPresent = usb->portPresent();
    }
    if (attachment == Attachment::Process) installHooks();
    // Done after the locked block, because replug and unplug lock the same non-recursive mutex.
    if (portPresent) replug();
    else unplug();
}

// The hooks hold a bare pointer to this controller, so they must be gone before it is. Their inner
// lambdas can capture locals by reference because touchUsb runs them before it returns.
void Controller::installHooks() {
    platform::setDriveListHook([this] {
        std::vector<platform::DriveRecord> drives;
        touchUsb([&](UsbPresence& u, std::int64_t) { drives = u.drives(); });
        return drives;
    });
    platform::setSerialDeviceListHook([this] {
        std::vector<platform::SerialDevice> ports;
        touchUsb([&](UsbPresence& u, std::int64_t) { ports = u.ports(); });
        return ports;
    });
    platform::setMediumRemovalHook([this](const std::string& disk, std::string& reason) {
        bool released = false;
        touchUsb([&](UsbPresence& u, std::int64_t nowMs) { released = u.release(disk, nowMs); });
        // Reached for a disk the presence does not release; the caller gets the reason along with
        // the false.
        if (!released) reason = disk + ": not the controller's drive";
        return released;
    });
}

void Controller::endMode2() {
    {
        std::lock_guard guard(lock);
        // A controller that never entered mode 2 leaves the process's hooks as they are.
        if (!usb || attachment != Attachment::Process) return;
    }
    platform::setDriveListHook({});
    platform::setSerialDeviceListHook({});
    platform::setMediumRemovalHook({});
}

ShellRecord Controller::shellRecord() const {
    std::lock_guard guard(lock);
    return shell ? shell->record() : ShellRecord{};
}

std::vector<PresenceChange> Controller::presenceChanges() const {
    std::lock_guard guard(lock);
    return usb ? usb->changes() : std::vector<PresenceChange>{};
}

int Controller::driveReleases() const {
    std::lock_guard guard(lock);
    return usb ? usb->releases() : 0;
}

// Needs the lock held and mode 2 set up. A Restart is passed to the shell here and also stays in
// the returned list for applyPresence.
std::vector<PresenceAct> Controller::advanceUsb(std::int64_t nowMs) {
    auto acts = usb->update(nowMs);
    for (const PresenceAct act : acts)
        if (act == PresenceAct::Restart) shell->restart();
    return acts;
}

// The timeline moves on before the look, so the caller sees the state as of now and not as of the
// last event.
void Controller::touchUsb(const std::function<void(UsbPresence&, std::int64_t)>& look) {
    std::vector<PresenceAct> acts;
    {
        std::lock_guard guard(lock);
        if (!usb) return;
        const std::int64_t now = platform::clock().nowMs();
        acts = advanceUsb(now);
        look(*usb, now);
    }
    applyPresence(acts);
}

void Controller::updatePresence() {
    touchUsb([](UsbPresence&, std::int64_t) {});
}

void Controller::applyPresence(const std::vector<PresenceAct>& acts) {
    for (const PresenceAct act : acts) {
        // Whatever is not a Plug unplugs, so a Restart takes the port away as well.
        if (act == PresenceAct::Plug) replug();
        else unplug();
    }
}

void Controller::schedule(int portId, const platform::InProcessPort& port, const ShellOutput& output,
                          std::vector<Delivery>& deliveries) {
    Answer answer;
    answer.reply = output.bytes;
    // The channel works in microseconds: output at 1500 ms is scheduled from 1500000. The answer
    // carries no faults, and this output does not enter the transcript.
    const auto parts = channel.schedule(portId, answer, wireFormatOf(port), output.atMs * 1000);
    deliveries.insert(deliveries.end(), parts.begin(), parts.end());
}

std::vector<Answer> Controller::hearShell(const Bytes& bytes, std::int64_t timeMs) {
    auto answers = shell->hear(bytes, timeMs);
    for (const Answer& answer : answers)
        if (has(answer.faults, FaultKind::Vanish)) usb->lost(timeMs);
    return answers;
}

void Controller::mode2Event(int portId, platform::InProcessPort& port, const platform::PortEvent& event,
                            std::vector<Delivery>& deliveries, std::vector<PresenceAct>& acts) {
    if (!shell) return;
    // A restart waits for a line event: the engine has read the status by then and is done with the port.
    const auto due = advanceUsb(event.timeMs);
    // Due acts are handed on for every kind of event, before the tests that single out the start
    // of a break.
    acts.insert(acts.end(), due.begin(), due.end());
    if (event.kind != platform::PortEvent::Kind::Break || event.value != 1) return;
    // Tested after the timeline has moved, since that step may just have removed the port.
    if (portId != openPort || !usb->portPresent()) return;
    for (const ShellOutput& output : shell->onBreak(event.timeMs)) schedule(portId, port, output, deliveries);
}

void Controller::onRead(int portId, platform::InProcessPort& port, std::int64_t nowUs) {
    std::vector<Delivery> deliveries;
    {
        std::lock_guard guard(lock);
        if (!shell || portId != openPort || !usb->portPresent()) return;
        // The shell counts whole milliseconds, cut off: 2999 microseconds is 2.
        for (const ShellOutput& output : shell->tick(nowUs / 1000)) {
            const std::size_t before = deliveries.size();
            schedule(portId, port, output, deliveries);
            // A schedule may yield no parts, and back() would then belong to an earlier output or
            // to an empty list. The time that counts is when the last part arrives.
            if (output.accepts && deliveries.size() > before) usb->accepted(deliveries.back().dueUs);
        }
        // Compared to the microsecond: the read that takes the status is the one that counts.
        usb->read(nowUs);
    }
    for (const auto& part : deliveries) port.deliverAtUs(part.bytes, part.dueUs);
}

} // namespace sim
