/*
 * Creates a pseudo-terminal pair and exchanges bytes with the program on its other side. The
 * constructor opens both ends and sets the program's side raw; afterwards all traffic goes through
 * the non-blocking master, with poll providing the bounded waits. Both descriptors are held until
 * hangUp or the destructor closes them. System call failures are thrown as PlatformError, except
 * that receive returns what it has so far.
 */
#include "PseudoTerminalHost.h"

#include "PlatformError.h"

// termios2 for any rate; the kernel's header cannot share a unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

// Long enough for a program that reads at all; a full line beyond it is one nobody reads.
constexpr int sendBoundMs = 100;

[[noreturn]] void fail(const std::string& what, int error) {
    throw PlatformError("pseudo-terminal: " + what + ": " + std::strerror(error));
}

// Turns off echo, line editing, signal characters and output processing, so bytes pass unchanged
// in both directions.
void makeRaw(int fd, int baud) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0) fail("read line settings", errno);
    settings.c_iflag = 0;
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | CBAUD | CIBAUD);
    // BOTHER makes the kernel take the rate from c_ospeed and c_ispeed as a plain number, so rates
    // without a B constant work too. CBAUD has to be cleared first, since BOTHER is a value within
    // that field.
    settings.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER;
    settings.c_ospeed = static_cast<speed_t>(baud);
    settings.c_ispeed = static_cast<speed_t>(baud);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &settings) != 0) fail("set line settings", errno);
}

} // namespace

PseudoTerminalHost::PseudoTerminalHost(int initialBaud) {
    try {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0) fail("open", errno);
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("unlock", errno);
        char name[PATH_MAX];
        // ptsname_r returns its error number, so errno is not consulted here.
        if (const int error = ::ptsname_r(master, name, sizeof name); error != 0) fail("name", error);
        path = name;
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) fail("open " + path, errno);
        makeRaw(slave, initialBaud);
    } catch (...) {
        // The destructor does not run for a half-built line.
        closeHandles();
        throw;
    }
}

PseudoTerminalHost::~PseudoTerminalHost() { closeHandles(); }

void PseudoTerminalHost::closeHandles() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    // Resetting to -1 makes a second call harmless, as when the destructor runs after hangUp.
    slave = master = -1;
}

int PseudoTerminalHost::programBaud() const {
    // On the master side the kernel answers with the other side's settings.
    termios2 settings{};
    if (::ioctl(master, TCGETS2, &settings) != 0) fail("read line settings", errno);
    return static_cast<int>(settings.c_ospeed);
}

Bytes PseudoTerminalHost::receive(int waitMs) {
    Bytes out;
    pollfd wait{master, POLLIN, 0};
    // A timeout or a failed poll gives an empty result.
    if (::poll(&wait, 1, waitMs) <= 0) return out;
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Reached once the master has nothing more to give (EAGAIN), at end of file or on another
        // read error; bytes already collected are still returned.
        return out;
    }
}

void PseudoTerminalHost::send(const Bytes& bytes) {
    std::size_t done = 0;
    int waited = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail("write", errno);
        // The bound covers the whole call, since progress does not reset the count: after ten
        // waits of up to 10 ms, the next full buffer drops the remaining bytes without an error.
        if (waited >= sendBoundMs) return;
        pollfd wait{master, POLLOUT, 0};
        ::poll(&wait, 1, 10);
        waited += 10;
    }
}

} // namespace platform
