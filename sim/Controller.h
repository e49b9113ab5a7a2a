#pragma once

#include "BootRom.h"
#include "Faults.h"
#include "Flash.h"
#include "Kernel.h"
#include "ModbusSlave.h"
#include "Mode0Setup.h"
#include "Mode1Responder.h"
#include "Mode2Setup.h"
#include "ProgrammingLines.h"
#include "ReplyChannel.h"
#include "Shell.h"
#include "UsbPresence.h"

#include "platform/InProcessPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

class PortLink;
class SimPort;

// One event of one port the controller's factory made (ports numbered from 1 in creation order).
struct SimEvent {
    int port = 0;
    platform::PortEvent event;
};

// One request the controller understood and what it sent back.
struct Exchange {
    std::int64_t timeMs = 0; // when the request was written
    int port = 0;
    Request request = Request::Any;
    Bytes bytes;             // the request
    Bytes reply;             // as it went on the wire (after faults); empty: no reply
    std::int64_t dueMs = 0;  // when the last reply byte reaches the port's owner
    std::int64_t timeUs = 0; // timeMs and dueMs to the microsecond
    std::int64_t dueUs = 0;
};

// Where a controller's ports come from: the process's serial-port factory, so that
// platform::makeSerialPort attaches every port of the process to it; or makePort
// alone, for a controller that serves another program (ServedController).
enum class Attachment { Process, Served };

// The rates of a family's programming mode; 0 where the family has none (the text shell).
struct ProgrammingRates {
    int boot = 0;
    int kernel = 0;
};

// A simulated controller on COM comNumber, plugged into the process for its
// lifetime: every port made by platform::makeSerialPort is attached to it, and
// opening one works only with this COM number, only while no other of its ports
// is open, and only while the controller is plugged in. It runs on the process
// clock (use a VirtualClock in tests) and keeps a record of everything it saw.
// A served controller touches nothing of the process: no factory, no hooks.
//
// In run mode its Modbus slave answers (19200 baud, even parity); in
// programming mode the mode 0 boot ROM listens at the boot rate and, once
// started, the kernel at the kernel rate (no parity); bytes at other settings
// are lost. After setMode1 the mode 1 boot ROM and kernel listen instead.
// Every call is thread-safe.
class Controller {
public:
    explicit Controller(int comNumber, int lineType = 0, Attachment attachment = Attachment::Process);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    int comNumber() const { return com; }
    // A new, closed port attached to this controller.
    std::unique_ptr<SimPort> makePort();

    // Setup; each takes effect from the next event.
    void setLineType(int lineType);
    void setIdentity(const Identity& identity);
    void setPacing(const Pacing& pacing);
    // Also makes a fresh flash: the setup's blocks filled with flashFill.
    void setMode0(const Mode0Setup& setup);
    // A mode 1 controller from now on, with a fresh flash over the setup's ranges.
    void setMode1(const Mode1Setup& setup);
    void addFault(const Fault& fault);
    void clearFaults();
    // The port in use vanishes right after the nth write from now (on any of the ports).
    void vanishAfterWrites(int n);
    // Unplugs the controller: an open port vanishes at once and no port opens until replug.
    void unplug();
    void replug();

    // What happened.
    Mode mode() const;
    std::vector<ModeChange> modeChanges() const;
    std::vector<SimEvent> events() const;
    int portsMade() const;
    std::vector<Exchange> exchanges() const;
    bool kernelRunning() const;
    std::vector<RamBlock> ramBlocks() const;
    Bytes ram(std::uint16_t address, std::size_t length) const;
    Flash flash() const;
    // A copy of the mode 1 side: boot ROM (RAM, blocks), kernel and flash.
    Mode1Responder mode1State() const;
    // The boot and kernel rates of the family set up last.
    ProgrammingRates programmingRates() const;

    // Called by the ports (PortLink).
    bool acceptOpen(int portId, platform::InProcessPort& port);
    void onEvent(int portId, platform::InProcessPort& port, const platform::PortEvent& event);
    void onRead(int portId, platform::InProcessPort& port, std::int64_t nowUs);

    // Download mode 2 (ControllerMode2.cpp): the text shell at 921600 baud in
    // place of the programming lines, and the controller's drive and port as the
    // platform's drive list, serial-device list and removal request show them
    // (the controller installs those hooks and removes them when it goes; a
    // served controller installs none).
    void setMode2(const Mode2Setup& setup);
    // Moves the USB presence on to the clock's time, as a look at those lists
    // does. A served controller, which no list of this process shows, calls it itself.
    void updatePresence();
    ShellRecord shellRecord() const;
    std::vector<PresenceChange> presenceChanges() const;
    int driveReleases() const;

private:
    // Mode 2 parts of the event and write handling, under the lock; the acts are applied after it.
    void mode2Event(int portId, platform::InProcessPort& port, const platform::PortEvent& event,
                    std::vector<Delivery>& deliveries, std::vector<PresenceAct>& acts);
    std::vector<Answer> hearShell(const Bytes& bytes, std::int64_t timeMs);
    void schedule(int portId, const platform::InProcessPort& port, const ShellOutput& output,
                  std::vector<Delivery>& deliveries);
    // Moves the USB timeline on to nowMs; a restart starts the shell afresh.
    std::vector<PresenceAct> advanceUsb(std::int64_t nowMs);
    // The drive list, serial-device list and removal request of the process show the controller.
    void installHooks();
    // A look at the machine through a hook: the timeline moves on first.
    void touchUsb(const std::function<void(UsbPresence&, std::int64_t nowMs)>& look);
    void applyPresence(const std::vector<PresenceAct>& acts);
    void endMode2();

    // Any (re)start, whatever the mode, ends the boot ROM's and the kernel's work.
    void restart();
    std::vector<Answer> hear(const platform::InProcessPort& port, const Bytes& bytes, std::int64_t timeMs);

    const int com;
    const Attachment attachment;
    mutable std::mutex lock;
    std::vector<std::weak_ptr<PortLink>> links;
    int openPort = 0;
    bool plugged = true;
    int writesToVanish = 0;

    ProgrammingLines lines;
    ReplyChannel channel;
    FaultBook faults;
    ModbusSlave modbus;
    BootRom bootRom;
    Kernel kernel;
    Mode0Setup mode0;
    Flash flashMemory;
    Mode1Responder mode1;
    bool mode1Chosen = false;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<UsbPresence> usb;

    std::vector<SimEvent> history;
    std::vector<Exchange> transcript;
};

} // namespace sim
