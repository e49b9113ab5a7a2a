#pragma once

#include "platform/InProcessPort.h"

#include <memory>
#include <mutex>

namespace sim {

class Controller;

// Connects one port to its controller. The port holds it as its peer; the
// controller cuts the connection when it is destroyed first, so a port that
// outlives its controller is simply a port with no device behind it.
class PortLink final : public platform::PortPeer {
public:
    PortLink(Controller* controller, int id) : owner(controller), portId(id) {}

    int id() const { return portId; }
    bool acceptOpen(platform::InProcessPort& port) override;
    void onEvent(platform::InProcessPort& port, const platform::PortEvent& event) override;
    void onRead(platform::InProcessPort& port, std::int64_t nowUs) override;

    void detachController();
    void attachPort(platform::InProcessPort* port);
    // Makes the port vanish now, or lets it open again, if it still exists.
    void vanishPort();
    void reappearPort();

private:
    std::recursive_mutex peerLock; // held while an event reaches the controller
    Controller* owner;
    std::mutex portLock;
    platform::InProcessPort* wire = nullptr;
    int portId;
};

// The port the controller's factory hands out: an in-process port whose peer is
// the controller. Destroying it closes it, as the operating system does.
class SimPort final : public platform::SerialPort {
public:
    explicit SimPort(std::shared_ptr<PortLink> link);
    ~SimPort() override;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    platform::InProcessPort& inProcess() { return port; }
    int id() const { return link->id(); }

    void setComNumber(int number) override { port.setComNumber(number); }
    int comNumber() const override { return port.comNumber(); }
    void setBaud(int baud) override { port.setBaud(baud); }
    int baud() const override { return port.baud(); }
    void setParity(platform::Parity parity) override { port.setParity(parity); }
    platform::Parity parity() const override { return port.parity(); }
    void setStopBits(int stopBits) override { port.setStopBits(stopBits); }
    int stopBits() const override { return port.stopBits(); }
    void setDtr(bool asserted) override { port.setDtr(asserted); }
    void setRts(bool asserted) override { port.setRts(asserted); }
    bool dtr() const override { return port.dtr(); }
    bool rts() const override { return port.rts(); }
    void open() override { port.open(); }
    void close() override { port.close(); }
    bool isOpen() const override { return port.isOpen(); }
    void setBreak(bool on) override { port.setBreak(on); }
    void flushInput() override { port.flushInput(); }
    void flushOutput() override { port.flushOutput(); }
    void write(const platform::Bytes& block) override { port.write(block); }
    platform::Bytes takeAvailable() override { return port.takeAvailable(); }
    bool waitForInput(std::int64_t untilMs) override { return port.waitForInput(untilMs); }
    std::string lostReason() const override { return port.lostReason(); }

private:
    std::shared_ptr<PortLink> link; // outlives port, whose peer it is
    platform::InProcessPort port;
};

} // namespace sim
