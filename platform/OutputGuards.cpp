#include "OutputGuards.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void guardOutput() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
        // Opened in order, the lowest free number is the stream's own.
        const int fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (fd >= 0 && fd != stream) ::close(fd);
    }
}

} // namespace platform
