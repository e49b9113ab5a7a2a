#pragma once

#include <ctime>

namespace bench {

// CPU time of the clock given (the process, or the calling thread), in seconds.
inline double cpuSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace bench
