#pragma once

#include "SerialPort.h"

#include <string>
#include <vector>

namespace platform {

// The operating system's serial port: a tty device found through the port map,
// in raw mode (8 data bits, no flow control, every byte passed unchanged), held
// exclusively with flock while open. Reads never block; waitForInput sleeps in
// poll(2) until bytes come. One thread at a time.
class TermiosPort final : public SerialPort {
public:
    TermiosPort() = default;
    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    void setComNumber(int number) override;
    int comNumber() const override;
    void setBaud(int baud) override;
    int baud() const override;
    void setParity(Parity parity) override;
    Parity parity() const override;
    // 1 or 2; any other count is refused with PlatformError.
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
    bool waitForInput(std::int64_t untilMs) override;
    std::string lostReason() const override { return lost; }

    // Modem-line and break requests the device does not support (a
    // pseudo-terminal has no modem lines), in the order they failed.
    std::vector<std::string> toleratedFailures() const { return tolerated; }

private:
    std::string portName() const;
    // Raises the failure; an error that means the device went away marks the port lost first.
    [[noreturn]] void fail(const std::string& what, int error);
    void noteLoss(int error);
    // A line that shows a hang-up is lost when it no longer gives its settings.
    void probeHangUp();
    void applyLineSettings();
    void applyModemLine(int line, bool asserted, const char* lineName);
    // Runs a modem-line or break request; failures a device without such lines
    // gives are recorded, others raise.
    void lineRequest(unsigned long request, const void* argument, const std::string& what);

    int fd = -1;
    int number = 0;
    int rate = 19200;
    Parity parityMode = Parity::None;
    int stops = 1;
    bool dtrAsserted = false;
    bool rtsAsserted = false;
    std::vector<std::string> tolerated;
    std::string lost;
    // The master side of a pseudo-terminal hangs up while its slave is not open
    // (yet): that is no device going away.
    bool ptyMaster = false;
};

} // namespace platform
