#pragma once

#include <functional>
#include <memory>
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
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// A new, closed port of the kind the process uses: the installed factory's,
// else the operating system's serial port.
std::unique_ptr<SerialPort> makeSerialPort();
// Installs a factory for the whole process (tests, simulator); an empty one restores the default.
void setSerialPortFactory(SerialPortFactory factory);

} // namespace platform
