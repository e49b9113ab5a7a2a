/*
 * Keeps one process-wide reserve. Releasing leaves the optional engaged, so a later hold takes
 * nothing again: the cycle runs once per process.
 */
#include "EndOfRunDescriptors.h"

#include "platform/DescriptorReserve.h"

#include <optional>

namespace {

std::optional<platform::DescriptorReserve>& reserve() {
    static std::optional<platform::DescriptorReserve> held;
    return held;
}

} // namespace

void holdEndOfRunDescriptors() {
    if (!reserve()) reserve().emplace();
}

void releaseEndOfRunDescriptors() {
    if (reserve()) reserve()->release();
}
