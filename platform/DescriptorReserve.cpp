/*
 * Fills a small array with descriptors on /dev/null; -1 marks a slot that failed to open or was
 * already released.
 */
#include "DescriptorReserve.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

DescriptorReserve::DescriptorReserve() {
    for (int& fd : held) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

DescriptorReserve::~DescriptorReserve() {
    release();
}

void DescriptorReserve::release() {
    for (int& fd : held) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace platform
