#pragma once

#include "platform/SerialPort.h"
#include "platform/tests/TempDir.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// A pseudo-terminal pair standing in for a serial cable: the port under test
// opens the slave side as "COMn" through a link in a private port folder, the
// test talks on the master side. The harness keeps its own slave handle open so
// that the line survives the port closing.
class PseudoTerminal {
public:
    explicit PseudoTerminal(int comNumber = 150) : number(comNumber) {
        try {
            masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0)
                throw std::runtime_error("no pseudo-terminal");
            char name[PATH_MAX];
            if (::ptsname_r(masterFd, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
            path = name;
            slaveFd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (slaveFd < 0) throw std::runtime_error("cannot open " + path);
            std::filesystem::create_symlink(path, links.path() / ("COM" + std::to_string(number)));
        } catch (...) {
            // The destructor does not run for a half-built line.
            closeHandles();
            throw;
        }
        ::setenv("FENDRA_PORT_DIR", links.path().c_str(), 1);
    }
    ~PseudoTerminal() {
        ::unsetenv("FENDRA_PORT_DIR");
        closeHandles();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int comNumber() const { return number; }
    // Closes the test's side: the port's side is hung up, as when a cable is pulled.
    void hangUp() {
        if (masterFd >= 0) ::close(masterFd);
        masterFd = -1;
    }
    const std::string& slavePath() const { return path; }
    int master() const { return masterFd; }
    int slave() const { return slaveFd; }
    const TempDir& linkFolder() const { return links; }

    // Writes the bytes to the port's side; fails rather than waits past a generous
    // bound when the port takes nothing.
    void send(const platform::Bytes& bytes) const {
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (done < bytes.size()) {
            if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("pty write timed out");
            const ssize_t n = ::write(masterFd, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EAGAIN) waitFor(POLLOUT);
            else if (n < 0 && errno != EINTR) throw std::runtime_error("pty write failed");
        }
    }

    // What the port sent, until count bytes have come or a generous bound has passed.
    platform::Bytes receive(std::size_t count) const {
        platform::Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            unsigned char buffer[512];
            const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
            if (n > 0) out.insert(out.end(), buffer, buffer + n);
            else waitFor(POLLIN);
        }
        return out;
    }

    // Waits until count bytes sent by the test are queued on the port's side, unread,
    // or a generous bound has passed; true when they are.
    bool waitQueued(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            int queued = 0;
            if (::ioctl(slaveFd, FIONREAD, &queued) == 0 && queued >= count) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    void closeHandles() {
        if (slaveFd >= 0) ::close(slaveFd);
        if (masterFd >= 0) ::close(masterFd);
        slaveFd = masterFd = -1;
    }
    void waitFor(short events) const {
        pollfd p{masterFd, events, 0};
        ::poll(&p, 1, 50);
    }

    int number;
    TempDir links;
    int masterFd = -1;
    int slaveFd = -1;
    std::string path;
};

// Takes from the port until count bytes have come or a generous bound has passed (real time).
inline platform::Bytes takeFromPort(platform::SerialPort& port, std::size_t count) {
    platform::Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
        const auto got = port.takeAvailable();
        out.insert(out.end(), got.begin(), got.end());
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

} // namespace testing_support
