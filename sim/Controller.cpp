/*
 * Connects the ports to the simulated device: each port event is recorded, written bytes go to
 * whichever responder listens at the port's rate and parity, and the answers become timed
 * deliveries. One mutex guards all changing state. Calls into ports are made after it is released,
 * because a port's lock is taken before the controller's. Line events can restart the device, and
 * a pulled plug makes the ports vanish.
 */
#include "Controller.h"

#include "SimPort.h"

#include "platform/Clock.h"

namespace sim {

using platform::PortEvent;

Controller::Controller(int comNumber, int lineType, Attachment attachedBy)
    : com(comNumber), attachment(attachedBy), lines(lineType), flashMemory(0, {}, 0xFF) {
    // The factory holds a bare pointer to this controller, so the destructor has to take it out
    // again.
    if (attachment == Attachment::Process)
        platform::setSerialPortFactory([this]() -> std::unique_ptr<platform::SerialPort> { return makePort(); });
}

Controller::~Controller() {
    // Hooks and factory go first, so that the process no longer reaches this object through them
    // while the links are being detached.
    endMode2();
    if (attachment == Attachment::Process) platform::setSerialPortFactory({});
    std::vector<std::weak_ptr<PortLink>> all;
    {
        std::lock_guard guard(lock);
        // The list is copied under the lock and walked without it, since the calls on the links
        // may need a port's lock. unplug and replug work the same way.
        all = links;
    }
    for (auto& weak : all)
        if (auto link = weak.lock()) link->detachController();
}

std::unique_ptr<SimPort> Controller::makePort() {
    std::shared_ptr<PortLink> link;
    {
        std::lock_guard guard(lock);
        // Links are never removed from the list, so numbers are not reused and portsMade can
        // return its size. Numbering from 1 leaves 0 free to mean that no port is open.
        link = std::make_shared<PortLink>(this, static_cast<int>(links.size()) + 1);
        links.push_back(link);
    }
    // The port is made outside the controller's lock, which is always taken after a port's.
    return std::make_unique<SimPort>(std::move(link));
}

void Controller::setLineType(int lineType) {
    std::lock_guard guard(lock);
    lines.setLineType(lineType);
}

void Controller::setIdentity(const Identity& identity) {
    std::lock_guard guard(lock);
    modbus.setIdentity(identity);
}

void Controller::setPacing(const Pacing& pacing) {
    std::lock_guard guard(lock);
    channel.setPacing(pacing);
}

void Controller::setMode0(const Mode0Setup& setup) {
    std::lock_guard guard(lock);
    mode0 = setup;
    // The old flash content is replaced even when the setup is the same as before.
    flashMemory = Flash(setup.flashBase, setup.blocks, setup.flashFill);
    mode1Chosen = false;
}

void Controller::setMode1(const Mode1Setup& setup) {
    std::lock_guard guard(lock);
    mode1.setSetup(setup);
    mode1Chosen = true;
}

void Controller::addFault(const Fault& fault) {
    std::lock_guard guard(lock);
    faults.add(fault);
}

void Controller::clearFaults() {
    std::lock_guard guard(lock);
    faults.clear();
    // A countdown from vanishAfterWrites counts as a fault here and is cancelled too.
    writesToVanish = 0;
}

void Controller::vanishAfterWrites(int n) {
    std::lock_guard guard(lock);
    writesToVanish = n;
}

void Controller::unplug() {
    std::vector<std::weak_ptr<PortLink>> all;
    {
        std::lock_guard guard(lock);
        plugged = false;
        all = links;
    }
    for (auto& weak : all)
        if (auto link = weak.lock()) link->vanishPort();
}

void Controller::replug() {
    std::vector<std::weak_ptr<PortLink>> all;
    {
        std::lock_guard guard(lock);
        plugged = true;
        all = links;
    }
    // The ports learn that the device is back when they next try to open.
    for (auto& weak : all)
        if (auto link = weak.lock()) link->reappearPort();
}

Mode Controller::mode() const {
    std::lock_guard guard(lock);
    return lines.mode();
}

std::vector<ModeChange> Controller::modeChanges() const {
    std::lock_guard guard(lock);
    return lines.changes();
}

std::vector<SimEvent> Controller::events() const {
    std::lock_guard guard(lock);
    return history;
}

int Controller::portsMade() const {
    std::lock_guard guard(lock);
    return static_cast<int>(links.size());
}

std::vector<Exchange> Controller::exchanges() const {
    std::lock_guard guard(lock);
    return transcript;
}

bool Controller::kernelRunning() const {
    std::lock_guard guard(lock);
    return kernel.running();
}

std::vector<RamBlock> Controller::ramBlocks() const {
    std::lock_guard guard(lock);
    return bootRom.blocks();
}

Bytes Controller::ram(std::uint16_t address, std::size_t length) const {
    std::lock_guard guard(lock);
    return bootRom.ram(address, length);
}

// Returns a copy, so the caller can examine it without the lock while the simulation goes on.
Flash Controller::flash() const {
    std::lock_guard guard(lock);
    return flashMemory;
}

Mode1Responder Controller::mode1State() const {
    std::lock_guard guard(lock);
    return mode1;
}

ProgrammingRates Controller::programmingRates() const {
    std::lock_guard guard(lock);
    // The shell takes precedence over a mode 0 or mode 1 setup made earlier, and both rates are
    // then 0.
    if (shell) return {};
    if (mode1Chosen) return {mode1.setup().bootRate, mode1.setup().kernelRate};
    return {mode0.bootRate, mode0.kernelRate};
}

// Only answers whether the port may open; openPort is set later, when the Open event reaches
// onEvent.
bool Controller::acceptOpen(int, platform::InProcessPort& port) {
    std::lock_guard guard(lock);
    return plugged && port.comNumber() == com && openPort == 0;
}

// Called with the lock held. Flash, setups and pending faults are kept, and the shell is restarted
// separately by advanceUsb.
void Controller::restart() {
    bootRom.restart();
    kernel.stop();
    mode1.restart();
    modbus.reset();
}

std::vector<Answer> Controller::hear(const platform::InProcessPort& port, const Bytes& bytes, std::int64_t timeMs) {
    const int baud = port.baud();
    const auto parity = port.parity();
    // The shell is tried before the line mode is looked at; bytes at other settings fall through
    // to the switch below.
    if (shell && baud == Shell::baud && parity == platform::Parity::None) return hearShell(bytes, timeMs);
    switch (lines.mode()) {
    case Mode::Run:
        if (baud != modbusBaud || parity != platform::Parity::Even) {
            // Bytes at the wrong settings do not reach the slave; they reset it instead.
            modbus.reset();
            return {};
        }
        return modbus.receive(bytes, timeMs, faults);
    case Mode::Programming:
        if (parity != platform::Parity::None) break;
        // The rate is passed along because the mode 1 side has two listeners at rates of its own.
        if (mode1Chosen) return mode1.receive(bytes, timeMs, baud, faults);
        if (kernel.running()) {
            if (baud == mode0.kernelRate) return kernel.receive(bytes, timeMs, faults, mode0, flashMemory);
            kernel.discardPartial();
            return {};
        }
        if (baud == mode0.bootRate) {
            auto answers = bootRom.receive(bytes, timeMs, faults);
            // The start is noticed only after the boot ROM has consumed the whole write, so the
            // kernel hears from the next write on.
            if (bootRom.kernelStarted()) kernel.start();
            return answers;
        }
        bootRom.discardPartial();
        return {};
    case Mode::Reset:
        break;
    }
    return {};
}

// Works out everything under the lock and collects deliveries, presence acts and the vanish flag,
// which are carried out once the lock is released.
void Controller::onEvent(int portId, platform::InProcessPort& port, const PortEvent& event) {
    std::vector<Delivery> deliveries;
    std::vector<PresenceAct> acts;
    bool vanish = false;
    {
        std::lock_guard guard(lock);
        history.push_back({portId, event});
        switch (event.kind) {
        case PortEvent::Kind::Open:
            openPort = portId;
            channel.reset(portId);
            break;
        case PortEvent::Kind::Close:
            // A close from a port that is not the open one must not free the device for others.
            if (openPort == portId) openPort = 0;
            channel.reset(portId);
            break;
        case PortEvent::Kind::Write: {
            const WireFormat format = wireFormatOf(port);
            const std::int64_t arrivedUs = channel.requestArrives(portId, event.bytes.size(), format, event.timeUs);
            // With a count of 3, the first two writes are heard as usual and the third brings the
            // count to 0: it stays in the history, but no responder hears it. The break leaves
            // only the switch, so the steps after it still run.
            if (writesToVanish > 0 && --writesToVanish == 0) {
                vanish = true;
                plugged = false;
                break;
            }
            for (Answer& answer : hear(port, event.bytes, event.timeMs)) {
                if (has(answer.faults, FaultKind::Vanish)) {
                    vanish = true;
                    plugged = false;
                }
                auto parts = channel.schedule(portId, answer, format, arrivedUs);
                // The reply is put together from the scheduled parts, so it shows what faults made
                // of it. The due times end up as those of the last part; without parts they stay
                // 0.
                Exchange record{event.timeMs, portId, answer.request, answer.bytes, {}, 0, event.timeUs, 0};
                for (auto& part : parts) {
                    record.reply.insert(record.reply.end(), part.bytes.begin(), part.bytes.end());
                    record.dueMs = part.dueMs;
                    record.dueUs = part.dueUs;
                }
                transcript.push_back(std::move(record));
                // The answer that carries the Vanish fault and those after it in the same write
                // are recorded but not delivered. Earlier ones still go out.
                if (!vanish) deliveries.insert(deliveries.end(), parts.begin(), parts.end());
            }
            break;
        }
        default:
            break;
        }
        mode2Event(portId, port, event, deliveries, acts);
        if (lines.onEvent(event)) restart();
        // An unplugged device makes the port vanish on whatever event comes next, except a close.
        if (!plugged && event.kind != PortEvent::Kind::Close) vanish = true;
    }
    // Deliveries come before the vanishing, so replies already due to go out are handed over
    // first. The presence acts come last and need the lock free, because replug and unplug take it
    // themselves.
    for (const auto& part : deliveries) port.deliverAtUs(part.bytes, part.dueUs);
    if (vanish) port.vanish();
    applyPresence(acts);
}

} // namespace sim
