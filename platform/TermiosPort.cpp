#include "TermiosPort.h"

#include "Clock.h"
#include "PlatformError.h"
#include "PortMap.h"

// termios2 (any baud rate) lives in the kernel's header, which cannot share a
// translation unit with the C library's <termios.h>; everything here uses ioctl.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

struct TableRate {
    int baud;
    unsigned code;
};

constexpr TableRate tableRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// BOTHER asks the driver for the rate in c_ospeed/c_ispeed exactly.
unsigned baudCode(int baud) {
    for (const auto& entry : tableRates)
        if (entry.baud == baud) return entry.code;
    return BOTHER;
}

// What a tty without modem lines or break answers; anything else is a real failure.
bool unsupportedOnDevice(int error) { return error == ENOTTY || error == EINVAL || error == ENOSYS; }

// What a device that went away (an adapter pulled, a line hung up) answers.
bool lossError(int error) { return error == EIO || error == ENODEV || error == ENXIO; }

constexpr std::size_t maxTolerated = 64;

// Long enough for the block to leave at the line's rate twice over, and never under a second.
std::chrono::milliseconds writeBound(std::size_t bytes, int baud) {
    const long long lineMs = static_cast<long long>(bytes) * 10 * 1000 / (baud > 0 ? baud : 1);
    return std::chrono::milliseconds(1000 + 2 * lineMs);
}

} // namespace

TermiosPort::~TermiosPort() { close(); }

std::string TermiosPort::portName() const { return comName(number); }

void TermiosPort::fail(const std::string& what, int error) {
    if (lossError(error)) noteLoss(error);
    throw PlatformError(portName() + ": " + what + ": " + std::strerror(error));
}

void TermiosPort::noteLoss(int error) {
    if (fd < 0 || ptyMaster || !lost.empty()) return;
    lost = lostPortText(number, error);
}

void TermiosPort::probeHangUp() {
    if (fd < 0 || ptyMaster || !lost.empty()) return;
    if (termios2 settings{}; ::ioctl(fd, TCGETS2, &settings) != 0) noteLoss(errno);
}

void TermiosPort::setComNumber(int n) { number = n; }

int TermiosPort::comNumber() const { return number; }

void TermiosPort::setBaud(int baud) {
    // B0 would hang the line up: a rate must be positive.
    if (baud <= 0) throw PlatformError("invalid baud rate " + std::to_string(baud));
    const int previous = rate;
    rate = baud;
    if (fd < 0) return;
    try {
        applyLineSettings();
    } catch (const PlatformError&) {
        rate = previous;
        throw;
    }
}

int TermiosPort::baud() const { return rate; }

void TermiosPort::setParity(Parity p) {
    parityMode = p;
    if (fd >= 0) applyLineSettings();
}

Parity TermiosPort::parity() const { return parityMode; }

void TermiosPort::setStopBits(int s) {
    if (s != 1 && s != 2) throw PlatformError("invalid stop bits " + std::to_string(s));
    stops = s;
    if (fd >= 0) applyLineSettings();
}

int TermiosPort::stopBits() const { return stops; }

void TermiosPort::setDtr(bool asserted) {
    dtrAsserted = asserted;
    if (fd >= 0) applyModemLine(TIOCM_DTR, asserted, "DTR");
}

void TermiosPort::setRts(bool asserted) {
    rtsAsserted = asserted;
    if (fd >= 0) applyModemLine(TIOCM_RTS, asserted, "RTS");
}

bool TermiosPort::dtr() const { return dtrAsserted; }

bool TermiosPort::rts() const { return rtsAsserted; }

void TermiosPort::open() {
    if (fd >= 0) return;
    lost.clear();
    const std::string path = devicePathOf(number);
    if (path.empty()) throw PlatformError(portName() + " does not exist");
    const int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            throw PlatformError(portName() + " does not exist (" + path + ")");
        if (error == EISDIR)
            throw PlatformError(portName() + ": " + path + " is a folder, not a serial device");
        fail("cannot open " + path, error);
    }
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(handle);
        if (error == EWOULDBLOCK) throw PlatformError(portName() + " is in use by another program");
        fail("cannot lock " + path, error);
    }
    fd = handle;
    int ptyNumber = 0;
    ptyMaster = ::ioctl(fd, TIOCGPTN, &ptyNumber) == 0;
    try {
        // A file, a FIFO or a device without a line (/dev/null) takes no line settings.
        if (termios2 settings{}; ::ioctl(fd, TCGETS2, &settings) != 0 && errno == ENOTTY)
            throw PlatformError(portName() + ": " + path + " is not a serial device");
        applyLineSettings();
        // Opening raises both lines: put them where the owner wants them at once, RTS
        // first. A controller that starts in the mode RTS selects when DTR falls
        // would otherwise take every open for a request to enter programming mode.
        applyModemLine(TIOCM_RTS, rtsAsserted, "RTS");
        applyModemLine(TIOCM_DTR, dtrAsserted, "DTR");
        ::ioctl(fd, TCFLSH, TCIOFLUSH);
    } catch (...) {
        ::close(fd);
        fd = -1;
        lost.clear();
        throw;
    }
}

void TermiosPort::close() {
    if (fd < 0) return;
    // Closing drops DTR and RTS (HUPCL is set at open) and releases the lock.
    ::ioctl(fd, TIOCCBRK);
    ::close(fd);
    fd = -1;
}

bool TermiosPort::isOpen() const { return fd >= 0; }

void TermiosPort::setBreak(bool on) {
    if (fd < 0) throw PlatformError(portName() + ": break on a closed port");
    lineRequest(on ? TIOCSBRK : TIOCCBRK, nullptr, on ? "break on" : "break off");
}

void TermiosPort::flushInput() {
    if (fd >= 0 && ::ioctl(fd, TCFLSH, TCIFLUSH) != 0) fail("flush input", errno);
}

void TermiosPort::flushOutput() {
    if (fd >= 0 && ::ioctl(fd, TCFLSH, TCOFLUSH) != 0) fail("flush output", errno);
}

void TermiosPort::write(const Bytes& block) {
    if (fd < 0) throw PlatformError(portName() + ": write on a closed port");
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + writeBound(block.size(), rate);
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail("write", errno);
        // The driver's queue is full: wait for room, but not past the bound.
        using std::chrono::duration_cast;
        const auto left = duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0)
            throw PlatformError(portName() + ": write timed out after " + std::to_string(done) +
                                " of " + std::to_string(block.size()) + " bytes");
        pollfd waitFor{fd, POLLOUT, 0};
        if (::poll(&waitFor, 1, static_cast<int>(left)) < 0 && errno != EINTR) fail("write", errno);
    }
}

Bytes TermiosPort::takeAvailable() {
    Bytes out;
    if (fd < 0) return out;
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0) {
            // A hung-up line: nothing more ever.
            probeHangUp();
            return out;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return out;
        // The bytes read before the failure count all the same; a pseudo-terminal
        // whose other end is closed answers EIO.
        if (!out.empty() || error == EIO) {
            if (lossError(error)) noteLoss(error);
            return out;
        }
        fail("read", error);
    }
}

bool TermiosPort::waitForInput(std::int64_t untilMs) {
    Clock& time = clock();
    for (;;) {
        if (fd < 0 || !lost.empty()) return false;
        const std::int64_t leftUs = untilMs * 1000 - time.nowUs();
        if (leftUs <= 0) return false;
        const timespec left{static_cast<time_t>(leftUs / 1000000), static_cast<long>(leftUs % 1000000 * 1000)};
        pollfd waitFor{fd, POLLIN, 0};
        const int n = ::ppoll(&waitFor, 1, &left, nullptr);
        if (n < 0 && errno == EINTR) continue;
        // The time is up (on a virtual clock the caller moves it on), or the port failed.
        if (n <= 0) return false;
        // A line that hung up or failed brings nothing more, whatever else poll says.
        if ((waitFor.revents & (POLLHUP | POLLERR)) != 0) probeHangUp();
        return lost.empty() && (waitFor.revents & POLLIN) != 0 && (waitFor.revents & (POLLERR | POLLNVAL)) == 0;
    }
}

void TermiosPort::applyLineSettings() {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0) fail("read line settings", errno);
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                          IXANY | INPCK | IUCLC | IMAXBEL);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    // HUPCL: closing releases DTR and RTS, whatever an earlier user of the device chose.
    settings.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    switch (parityMode) {
    case Parity::None: break;
    case Parity::Odd: settings.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: settings.c_cflag |= PARENB; break;
    case Parity::Mark: settings.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: settings.c_cflag |= PARENB | CMSPAR; break;
    }
    if (stops == 2) settings.c_cflag |= CSTOPB;
    // The input rate follows the output rate while its own bits stay 0.
    settings.c_cflag |= baudCode(rate);
    settings.c_ospeed = static_cast<speed_t>(rate);
    settings.c_ispeed = static_cast<speed_t>(rate);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &settings) != 0) fail("set line settings", errno);
}

void TermiosPort::applyModemLine(int line, bool asserted, const char* lineName) {
    const std::string what = std::string(lineName) + (asserted ? " on" : " off");
    lineRequest(asserted ? TIOCMBIS : TIOCMBIC, &line, what);
}

void TermiosPort::lineRequest(unsigned long request, const void* argument, const std::string& what) {
    if (::ioctl(fd, request, argument) == 0) return;
    const int error = errno;
    if (!unsupportedOnDevice(error)) fail(what, error);
    // Kept short: a pseudo-terminal refuses every line change of a long run.
    if (tolerated.size() >= maxTolerated) tolerated.erase(tolerated.begin());
    tolerated.push_back(portName() + ": " + what + ": " + std::strerror(error));
}

} // namespace platform
