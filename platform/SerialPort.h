#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using Bytes = std::vector<unsigned char>;

enum class Parity { None, Odd, Even, Mark, Space };

// One serial port as the engine and the Modbus master use it: 8 data bits, no
// flow control, raw bytes. Settings, DTR and RTS are kept while the port is
// closed and applied when it opens. Failures raise PlatformError.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void setComNumber(int number) = 0;
    virtual int comNumber() const = 0;
    // A rate of 0 or less is refused with PlatformError.
    virtual void setBaud(int baud) = 0;
    virtual int baud() const = 0;
    virtual void setParity(Parity parity) = 0;
    virtual Parity parity() const = 0;
    virtual void setStopBits(int stopBits) = 0;
    virtual int stopBits() const = 0;

    // true asserts the line, false releases it.
    virtual void setDtr(bool asserted) = 0;
    virtual void setRts(bool asserted) = 0;
    virtual bool dtr() const = 0;
    virtual bool rts() const = 0;

    // Raises PlatformError when the port cannot be opened.
    virtual void open() = 0;
    // Never raises; closing a closed port does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Holds (true) or ends (false) a break on the transmit line.
    virtual void setBreak(bool on) = 0;
    virtual void flushInput() = 0;
    virtual void flushOutput() = 0;
    // Queues the whole block; raises PlatformError when the port is closed or fails.
    virtual void write(const Bytes& block) = 0;
    // Every byte that has arrived and not been taken yet, oldest first.
    virtual Bytes takeAvailable() = 0;
    // Blocks until bytes are there to take, the process clock reads untilMs, or
    // the port can bring nothing more (closed, vanished, hung up), whichever
    // comes first; true when bytes are there. Never raises.
    virtual bool waitForInput(std::int64_t untilMs) = 0;
    // Why the port stopped working while it was open (its device went away, its
    // line hung up): "COMn: the port was lost: " and the system's reason; empty
    // while it works. Kept after closing, until the port opens again. A port that
    // cannot tell is never taken for lost.
    virtual std::string lostReason() const { return {}; }
};

// Waits on the port until the process clock reads untilMs. onInput runs each
// time bytes are there (it must take them) and once more when the time has come,
// as the caller's look at the line at its tick; returning true ends the wait
// early. When the port can bring nothing more, the rest of the time is a plain
// sleep, so that the caller's ticks and time-outs keep their length; with
// endWhenLost, a port lost under its owner (lostReason) ends the wait at once
// instead. Returns what onInput returned last.
bool awaitInput(SerialPort& port, std::int64_t untilMs, const std::function<bool()>& onInput,
                bool endWhenLost = false);

// The lostReason text of port "COMn" lost with the system's error number.
std::string lostPortText(int comNumber, int error);

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// A new, closed port of the kind the process uses: the installed factory's,
// else the operating system's serial port.
std::unique_ptr<SerialPort> makeSerialPort();
// Installs a factory for the whole process (tests, simulator); an empty one restores the default.
void setSerialPortFactory(SerialPortFactory factory);

} // namespace platform
