#pragma once

#include <array>

namespace platform {

// A few descriptors held back while a process runs, to be given up at its end
// so that a last file (a report) can still be written when everything else has
// taken every descriptor the limit allows.
class DescriptorReserve {
public:
    DescriptorReserve();
    ~DescriptorReserve();
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    // Gives the held descriptors back to the system; safe to call again.
    void release();

private:
    // Enough for a file replaced by the rule for written files (its folder and
    // the temporary, or the old file alone when written in place) and a line of
    // the trace log; no more, since every one held is one the run cannot use.
    std::array<int, 3> held;
};

} // namespace platform
