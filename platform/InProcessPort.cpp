/*
 * Carries a serial port's traffic between its owner and a peer object in memory. A setter or write
 * changes state under the mutex, releases it, then goes through record, which logs the event and
 * passes it to the peer. The mutex is not recursive, so the peer must be called with it released,
 * as it may call straight back into the port. In the other direction, delivered blocks queue in
 * inFlight by due time, waitForInput sleeps until the first is due, and takeAvailable collects
 * them.
 */
#include "InProcessPort.h"

#include "Clock.h"
#include "PlatformError.h"

#include <cerrno>

namespace platform {

std::string toString(PortEvent::Kind kind) {
    switch (kind) {
    case PortEvent::Kind::Open: return "Open";
    case PortEvent::Kind::Close: return "Close";
    case PortEvent::Kind::Baud: return "Baud";
    case PortEvent::Kind::Parity: return "Parity";
    case PortEvent::Kind::StopBits: return "StopBits";
    case PortEvent::Kind::Dtr: return "Dtr";
    case PortEvent::Kind::Rts: return "Rts";
    case PortEvent::Kind::Break: return "Break";
    case PortEvent::Kind::FlushIn: return "FlushIn";
    case PortEvent::Kind::FlushOut: return "FlushOut";
    case PortEvent::Kind::Write: return "Write";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// The port does not own the peer and never deletes it. A peer attached to an open port is not told
// the current settings.
void InProcessPort::attach(PortPeer* newPeer) {
    std::lock_guard guard(lock);
    peer = newPeer;
}

void InProcessPort::setComNumber(int n) {
    std::lock_guard guard(lock);
    number = n;
}

int InProcessPort::comNumber() const {
    std::lock_guard guard(lock);
    return number;
}

void InProcessPort::setBaud(int baud) {
    // Checked before anything changes, so a refused rate leaves the old one in place and logs
    // nothing.
    if (baud <= 0) throw PlatformError("invalid baud rate " + std::to_string(baud));
    bool wasOpen;
    {
        std::lock_guard guard(lock);
        rate = baud;
        wasOpen = opened;
    }
    // On a closed port the rate is only stored: after setBaud(9600), the next Open event carries
    // 9600.
    if (wasOpen) record(PortEvent::Kind::Baud, baud);
}

int InProcessPort::baud() const {
    std::lock_guard guard(lock);
    return rate;
}

void InProcessPort::setParity(Parity p) {
    bool wasOpen;
    {
        std::lock_guard guard(lock);
        parityMode = p;
        wasOpen = opened;
    }
    if (wasOpen) record(PortEvent::Kind::Parity, static_cast<int>(p));
}

Parity InProcessPort::parity() const {
    std::lock_guard guard(lock);
    return parityMode;
}

void InProcessPort::setStopBits(int s) {
    bool wasOpen;
    {
        std::lock_guard guard(lock);
        stops = s;
        wasOpen = opened;
    }
    if (wasOpen) record(PortEvent::Kind::StopBits, s);
}

int InProcessPort::stopBits() const {
    std::lock_guard guard(lock);
    return stops;
}

void InProcessPort::setDtr(bool asserted) {
    bool wasOpen;
    {
        std::lock_guard guard(lock);
        dtrAsserted = asserted;
        wasOpen = opened;
    }
    // Recorded even when the level is unchanged, so the peer sees calls, not edges.
    if (wasOpen) record(PortEvent::Kind::Dtr, asserted ? 1 : 0);
}

void InProcessPort::setRts(bool asserted) {
    bool wasOpen;
    {
        std::lock_guard guard(lock);
        rtsAsserted = asserted;
        wasOpen = opened;
    }
    if (wasOpen) record(PortEvent::Kind::Rts, asserted ? 1 : 0);
}

bool InProcessPort::dtr() const {
    std::lock_guard guard(lock);
    return dtrAsserted;
}

bool InProcessPort::rts() const {
    std::lock_guard guard(lock);
    return rtsAsserted;
}

void InProcessPort::open() {
    PortPeer* p;
    {
        std::lock_guard guard(lock);
        if (opened) return;
        if (gone) throw PlatformError("COM" + std::to_string(number) + " does not exist");
        // The reason for a loss outlives close, so the owner can still read it; only an open that
        // gets this far clears it.
        lost.clear();
        p = peer;
    }
    // The port still counts as closed here, so bytes the peer delivers from acceptOpen are
    // dropped. A refusal logs no event.
    if (p && !p->acceptOpen(*this))
        throw PlatformError("COM" + std::to_string(number) + " cannot be opened");
    int baudNow;
    bool dtrNow, rtsNow;
    {
        std::lock_guard guard(lock);
        opened = true;
        breakOn = false;
        arrived.clear();
        inFlight.clear();
        baudNow = rate;
        dtrNow = dtrAsserted;
        rtsNow = rtsAsserted;
    }
    // The lines are set in the order the termios port sets them at open: RTS first.
    record(PortEvent::Kind::Open, baudNow);
    record(PortEvent::Kind::Rts, rtsNow ? 1 : 0);
    record(PortEvent::Kind::Dtr, dtrNow ? 1 : 0);
}

void InProcessPort::close() {
    {
        std::lock_guard guard(lock);
        // A second close logs nothing, which lets vanish call close whatever the state.
        if (!opened) return;
        opened = false;
        breakOn = false;
        arrived.clear();
        inFlight.clear();
    }
    // Wakes a waitForInput in progress, which then returns false instead of sleeping to its
    // deadline.
    arrival.notify_all();
    record(PortEvent::Kind::Close, 0);
}

bool InProcessPort::isOpen() const {
    std::lock_guard guard(lock);
    return opened;
}

void InProcessPort::setBreak(bool on) {
    {
        std::lock_guard guard(lock);
        // Unlike DTR and RTS, a break is not remembered for the next open.
        if (!opened) throw PlatformError("break on a closed port");
        breakOn = on;
    }
    record(PortEvent::Kind::Break, on ? 1 : 0);
}

void InProcessPort::flushInput() {
    const std::int64_t now = clock().nowUs();
    {
        std::lock_guard guard(lock);
        if (!opened) return;
        arrived.clear();
        // Bytes already due are in the driver's buffer and go too; later ones are still on the wire.
        while (inputDue(now)) inFlight.pop_front();
    }
    record(PortEvent::Kind::FlushIn, 0);
}

void InProcessPort::flushOutput() {
    {
        std::lock_guard guard(lock);
        if (!opened) return;
    }
    // write holds nothing back in the port, so there is only the event to pass on.
    record(PortEvent::Kind::FlushOut, 0);
}

void InProcessPort::write(const Bytes& block) {
    {
        std::lock_guard guard(lock);
        if (!opened) throw PlatformError("write on a closed port");
    }
    record(PortEvent::Kind::Write, 0, block);
}

Bytes InProcessPort::takeAvailable() {
    const std::int64_t nowUs = clock().nowUs();
    PortPeer* p;
    {
        std::lock_guard guard(lock);
        p = opened ? peer : nullptr;
    }
    // A device acts on time only when someone looks at the line.
    if (p) p->onRead(*this, nowUs);
    std::lock_guard guard(lock);
    // The lock was free during onRead; if the port closed meanwhile, the queue is empty and so is
    // the result. At 5000 us, blocks due at 4000 and 5000 are joined in order and one due at 5001
    // stays.
    while (inputDue(nowUs)) {
        auto& front = inFlight.front().bytes;
        arrived.insert(arrived.end(), front.begin(), front.end());
        inFlight.pop_front();
    }
    Bytes out;
    out.swap(arrived);
    return out;
}

bool InProcessPort::waitForInput(std::int64_t untilMs) {
    Clock& time = clock();
    std::unique_lock guard(lock);
    for (;;) {
        if (!opened) return false;
        const std::int64_t now = time.nowUs();
        // Tested before the deadline, so input due exactly at the deadline still counts.
        if (!arrived.empty() || inputDue(now)) return true;
        std::int64_t wakeUs = untilMs * 1000;
        if (now >= wakeUs) return false;
        // With untilMs 20 the deadline is 20000 us; a block due at 12500 shortens the sleep to
        // that, and the next pass returns true.
        if (!inFlight.empty() && inFlight.front().dueUs < wakeUs) wakeUs = inFlight.front().dueUs;
        time.waitUntil(arrival, guard, wakeUs);
    }
}

std::string InProcessPort::lostReason() const {
    std::lock_guard guard(lock);
    return lost;
}

void InProcessPort::deliverAtUs(const Bytes& bytes, std::int64_t dueUs) {
    {
        std::lock_guard guard(lock);
        if (!opened || bytes.empty()) return;
        // Keep arrival order: nothing overtakes bytes delivered earlier.
        if (!inFlight.empty() && dueUs < inFlight.back().dueUs) dueUs = inFlight.back().dueUs;
        // A block asking for 6000 behind one due at 8000 is queued at 8000. Due times thus never
        // decrease, and inputDue need only look at the front.
        inFlight.push_back({dueUs, bytes});
    }
    // A sleeping waiter chose its wake time without this block and must work it out again.
    arrival.notify_all();
}

bool InProcessPort::wireDtr() const {
    std::lock_guard guard(lock);
    return opened && dtrAsserted;
}

bool InProcessPort::wireRts() const {
    std::lock_guard guard(lock);
    return opened && rtsAsserted;
}

bool InProcessPort::wireBreak() const {
    std::lock_guard guard(lock);
    return opened && breakOn;
}

void InProcessPort::vanish() {
    {
        std::lock_guard guard(lock);
        gone = true;
        // Set before close wakes a waiter, so the reason is already there when its wait fails.
        if (opened && lost.empty())
            lost = lostPortText(number, ENODEV);
    }
    close();
}

// Only allows opening again; the port stays closed.
void InProcessPort::reappear() {
    std::lock_guard guard(lock);
    gone = false;
}

std::vector<PortEvent> InProcessPort::events() const {
    std::lock_guard guard(lock);
    return log;
}

void InProcessPort::clearEvents() {
    std::lock_guard guard(lock);
    log.clear();
}

void InProcessPort::record(PortEvent::Kind kind, int value, Bytes bytes) {
    const std::int64_t nowUs = clock().nowUs();
    // 12345 us is logged as timeMs 12 and timeUs 12345.
    PortEvent event{nowUs / 1000, kind, value, std::move(bytes), nowUs};
    {
        std::lock_guard guard(lock);
        // Logged before the peer hears of it, so events its reaction causes come later in the log.
        log.push_back(event);
    }
    notify(event);
}

void InProcessPort::notify(const PortEvent& event) {
    PortPeer* p;
    {
        std::lock_guard guard(lock);
        p = peer;
    }
    // The call uses a copied pointer, so attach does not wait for it to finish: a replaced peer
    // must outlive any call still running.
    if (p) p->onEvent(*this, event);
}

} // namespace platform
