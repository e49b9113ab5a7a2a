#include "ServedController.h"

#include "platform/PlatformError.h"
#include "platform/PortMap.h"

#include <stdexcept>
#include <system_error>

namespace sim {

namespace fs = std::filesystem;

namespace {

// How long the server waits for the program before it lets the controller act on time.
constexpr int tickMs = 1;

} // namespace

ServedController::ServedController(int comNumber, const fs::path& linkFolder,
                                   const std::function<void(Controller&)>& setUp)
    : line(modbusBaud), simulated(comNumber, 0, Attachment::Served), port(simulated.makePort()),
      linkPath(linkFolder / platform::comName(comNumber)) {
    if (setUp) setUp(simulated);
    port->setComNumber(comNumber);
    port->setParity(platform::Parity::Even);
    port->setBaud(modbusBaud);
    port->open();
    fs::create_directories(linkFolder);
    std::error_code error;
    // Another controller's link, or a device the user named so, is not ours to replace.
    if (fs::exists(fs::symlink_status(linkPath, error)))
        throw std::runtime_error(linkPath.string() + " exists already");
    fs::create_symlink(line.devicePath(), linkPath);
    try {
        worker = std::thread([this] { serve(); });
    } catch (...) {
        fs::remove(linkPath, error);
        throw;
    }
}

ServedController::~ServedController() {
    stopping.store(true);
    worker.join();
    std::error_code error;
    // Only the link that still leads to this line: the folder may have been given to another since.
    if (fs::read_symlink(linkPath, error) == fs::path(line.devicePath())) fs::remove(linkPath, error);
}

void ServedController::serve() {
    int rate = modbusBaud;
    while (!stopping.load()) {
        try {
            const platform::Bytes heard = line.receive(tickMs);
            // Read after the bytes: they were written at the rate set before them.
            const int baud = line.programBaud();
            if (baud != rate && baud > 0) {
                rate = baud;
                follow(baud);
            }
            simulated.updatePresence();
            // The port was open from the start: closed, it vanished.
            if (hangUpOnVanish.load() && !port->isOpen()) {
                line.hangUp();
                return;
            }
            reopen();
            if (!heard.empty() && port->isOpen()) port->write(heard);
            line.send(port->takeAvailable());
            // The controller keeps its own record; the port's would only grow.
            port->inProcess().clearEvents();
        } catch (const platform::PlatformError&) {
            // The controller's port vanished under the bytes: they are lost, as on an unplugged line.
        }
    }
}

void ServedController::follow(int baud) {
    const ProgrammingRates rates = simulated.programmingRates();
    port->setParity(baud == modbusBaud ? platform::Parity::Even : platform::Parity::None);
    port->setBaud(baud);
    if (baud == modbusBaud) {
        port->setDtr(false);
    } else if (baud == rates.boot) {
        // A reset into programming mode, also when the kernel was running.
        port->setDtr(false);
        port->setDtr(true);
    }
    if (baud == Shell::baud && port->isOpen()) {
        port->setBreak(true);
        port->setBreak(false);
    }
}

void ServedController::reopen() {
    if (port->isOpen()) return;
    try {
        port->open();
    } catch (const platform::PlatformError&) {
        // Still unplugged or restarting: the next tick tries again.
    }
}

} // namespace sim
