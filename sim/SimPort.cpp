/*
 * Passes a port's open, event and read calls to the controller under peerLock, and the
 * controller's vanish and reappear calls to the port under portLock. Once either end is cleared,
 * calls towards it do nothing and acceptOpen answers false.
 */
#include "SimPort.h"

#include "Controller.h"

namespace sim {

bool PortLink::acceptOpen(platform::InProcessPort& port) {
    std::lock_guard guard(peerLock);
    return owner && owner->acceptOpen(portId, port);
}

void PortLink::onEvent(platform::InProcessPort& port, const platform::PortEvent& event) {
    std::lock_guard guard(peerLock);
    if (owner) owner->onEvent(portId, port, event);
}

void PortLink::onRead(platform::InProcessPort& port, std::int64_t nowUs) {
    std::lock_guard guard(peerLock);
    if (owner) owner->onRead(portId, port, nowUs);
}

void PortLink::detachController() {
    std::lock_guard guard(peerLock);
    owner = nullptr;
}

void PortLink::attachPort(platform::InProcessPort* port) {
    std::lock_guard guard(portLock);
    wire = port;
}

void PortLink::vanishPort() {
    std::lock_guard guard(portLock);
    if (wire) wire->vanish();
}

void PortLink::reappearPort() {
    std::lock_guard guard(portLock);
    if (wire) wire->reappear();
}

SimPort::SimPort(std::shared_ptr<PortLink> newLink) : link(std::move(newLink)), port(link.get()) {
    link->attachPort(&port);
}

SimPort::~SimPort() {
    port.close();
    // Cleared before the port member is destroyed, so a later vanishPort or reappearPort finds
    // null instead of a dead object.
    link->attachPort(nullptr);
}

} // namespace sim
