#pragma once

#include "SerialPort.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class InProcessPort;

// What a port of this process sees on the wire, with the clock's time.
struct PortEvent {
    enum class Kind { Open, Close, Baud, Parity, StopBits, Dtr, Rts, Break, FlushIn, FlushOut, Write };
    std::int64_t timeMs = 0;
    Kind kind = Kind::Open;
    int value = 0; // baud, parity, stop bits, or 1/0 for lines and break
    Bytes bytes;   // Write only
    std::int64_t timeUs = 0; // timeMs to the microsecond
};

std::string toString(PortEvent::Kind kind);

// The far end of an in-process port: a simulated device.
class PortPeer {
public:
    virtual ~PortPeer() = default;
    // false refuses the open as if the device did not exist.
    virtual bool acceptOpen(InProcessPort& port) {
        (void)port;
        return true;
    }
    // Called after the port has applied the event, without the port's lock held,
    // so the peer may answer at once with InProcessPort::deliver.
    virtual void onEvent(InProcessPort& port, const PortEvent& event) = 0;
    // The owner reads the line at nowUs (the clock's microseconds): the far end may
    // act on time now, and what it delivers due by then is read at once. Called
    // without the port's lock.
    virtual void onRead(InProcessPort& port, std::int64_t nowUs) {
        (void)port;
        (void)nowUs;
    }
};

// A serial port whose wire ends in this process. It records every event with
// the clock's time, so tests can assert on sequences, and hands received bytes
// to its owner only once the clock has reached their due time.
class InProcessPort final : public SerialPort {
public:
    explicit InProcessPort(PortPeer* peer = nullptr) : peer(peer) {}

    void attach(PortPeer* newPeer);

    void setComNumber(int number) override;
    int comNumber() const override;
    void setBaud(int baud) override;
    int baud() const override;
    void setParity(Parity parity) override;
    Parity parity() const override;
    void setStopBits(int stopBits) override;
    int stopBits() const override;
    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool dtr() const override;
    bool rts() const override;
    void open() override;
    void close() override;
    bool isOpen() const override;
    void setBreak(bool on) override;
    void flushInput() override;
    void flushOutput() override;
    void write(const Bytes& block) override;
    Bytes takeAvailable() override;
    // Under a virtual clock the wait moves the time on to untilMs, or to the
    // moment the next delivered bytes are due if that comes first.
    bool waitForInput(std::int64_t untilMs) override;
    std::string lostReason() const override;

    // Peer side: the bytes reach the owner at dueMs (clock time) or later,
    // after every byte delivered before them.
    void deliver(const Bytes& bytes, std::int64_t dueMs) { deliverAtUs(bytes, dueMs * 1000); }
    void deliverAtUs(const Bytes& bytes, std::int64_t dueUs);
    // Line state as the far end sees it: asserted only while the port is open.
    bool wireDtr() const;
    bool wireRts() const;
    bool wireBreak() const;
    // The device is unplugged: the port closes, opening and writing fail; an
    // open port is lost, as a serial device that goes away says (ENODEV).
    void vanish();
    void reappear();

    std::vector<PortEvent> events() const;
    void clearEvents();

private:
    struct Pending {
        std::int64_t dueUs;
        Bytes bytes;
    };

    // Under the lock: bytes delivered are due by nowUs.
    bool inputDue(std::int64_t nowUs) const { return !inFlight.empty() && inFlight.front().dueUs <= nowUs; }

    void record(PortEvent::Kind kind, int value, Bytes bytes = {});
    void notify(const PortEvent& event);

    mutable std::mutex lock;
    std::condition_variable arrival; // bytes delivered, or the port closed
    PortPeer* peer;
    int number = 0;
    int rate = 19200;
    Parity parityMode = Parity::None;
    int stops = 1;
    bool dtrAsserted = false;
    bool rtsAsserted = false;
    bool breakOn = false;
    bool opened = false;
    bool gone = false;
    std::string lost;
    std::deque<Pending> inFlight;
    Bytes arrived;
    std::vector<PortEvent> log;
};

} // namespace platform
