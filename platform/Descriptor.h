#pragma once

#include "SystemError.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace platform {

// A file descriptor closed with the object, however the code that opened it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool isOpen() const { return fd >= 0; }
    int get() const { return fd; }
    // Closes it now: a failed close may be the first news of a failed write.
    std::error_code close() {
        const int closing = fd;
        fd = -1;
        return ::close(closing) != 0 ? systemError(errno) : std::error_code();
    }

private:
    int fd;
};

} // namespace platform
