#pragma once

#include "Controller.h"
#include "SimPort.h"

#include "platform/PseudoTerminalHost.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace sim {

// A simulated controller served on a pseudo-terminal, for another program (or the
// real serial code of this one) to open as "COMn" through a link in a port folder.
// It answers on the real clock, paced as in-process, from its own thread until it
// is destroyed; set it up and inspect it through controller().
//
// Of the program's line settings only the rate reaches a pseudo-terminal, so the
// controller follows the rate: 19200 baud is run mode (the Modbus identity slave,
// even parity), a change to the family's boot rate resets it into its boot ROM,
// its kernel rate keeps a started kernel, and a change to the text shell's
// 921600 baud counts as the break that wakes the shell. Bytes are taken to be
// sent at the rate the line has when they are read, as a program sets its rate
// before it writes at it. The programming lines are wired as type 0, whatever
// the product says: DTR and RTS are not seen.
class ServedController {
public:
    // setUp prepares the controller before its link appears, so that no program
    // finds it half set up. Creates the link folder when it is missing; raises
    // std::runtime_error when "COMn" is there already, and PlatformError when no
    // pseudo-terminal opens.
    ServedController(int comNumber, const std::filesystem::path& linkFolder,
                     const std::function<void(Controller&)>& setUp = {});
    // Stops serving and removes the link.
    ~ServedController();
    ServedController(const ServedController&) = delete;
    ServedController& operator=(const ServedController&) = delete;

    Controller& controller() { return simulated; }
    const Controller& controller() const { return simulated; }
    // "COMn" in the link folder, and the device it leads to.
    const std::filesystem::path& link() const { return linkPath; }
    const std::string& devicePath() const { return line.devicePath(); }
    // From now on the controller's port vanishing (a Vanish fault, unplug) ends the
    // line for good, as pulling a USB adapter ends its device: the program's side
    // is hung up. By default the line stays, as a fixed port behind a controller
    // that restarts.
    void hangUpWhenVanished() { hangUpOnVanish.store(true); }

private:
    void serve();
    void follow(int baud);
    void reopen();

    platform::PseudoTerminalHost line;
    Controller simulated;
    // The program's side as the controller sees it: always open while the controller takes it.
    std::unique_ptr<SimPort> port;
    std::filesystem::path linkPath;
    std::atomic<bool> stopping{false};
    std::atomic<bool> hangUpOnVanish{false};
    std::thread worker;
};

} // namespace sim
