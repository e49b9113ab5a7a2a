#pragma once

#include "SerialPort.h"

#include <string>

namespace platform {

// The host's end of a pseudo-terminal whose other side a program opens as its
// serial port (through a "COMn" link to devicePath()). The host keeps a handle of
// its own on that side, so the program may close and reopen its port as often as
// it likes without ending the line. Of the program's line settings only the rate
// shows here: the kernel drops parity on a pseudo-terminal, has no modem lines,
// and takes a break without a trace. Failures raise PlatformError.
class PseudoTerminalHost {
public:
    // The program's side starts raw at initialBaud, so nothing is echoed before it opens.
    explicit PseudoTerminalHost(int initialBaud = 19200);
    ~PseudoTerminalHost();
    PseudoTerminalHost(const PseudoTerminalHost&) = delete;
    PseudoTerminalHost& operator=(const PseudoTerminalHost&) = delete;

    // The program's side, for example "/dev/pts/4".
    const std::string& devicePath() const { return path; }
    // The rate the program's side was last set to.
    int programBaud() const;
    // What the program has written, waiting up to waitMs for the first byte.
    Bytes receive(int waitMs);
    // Sends the bytes to the program. What it leaves unread for long is lost, as on a
    // real line, so a program that stops reading never blocks the host.
    void send(const Bytes& bytes);
    // Closes the host's end for good: the program's side is hung up, as when the
    // cable is pulled. Nothing may be sent or received afterwards.
    void hangUp() { closeHandles(); }

private:
    void closeHandles();

    int master = -1;
    int slave = -1;
    std::string path;
};

} // namespace platform
