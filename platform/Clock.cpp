#include "Clock.h"

#include <chrono>
#include <thread>

namespace platform {

std::int64_t RealClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::sleepMs(std::int64_t ms) {
    if (ms > 0) now.fetch_add(ms);
    // Let other threads see progress while one thread runs far ahead in virtual time.
    std::this_thread::yield();
}

namespace {
RealClock realClock;
std::atomic<Clock*> current{&realClock};
} // namespace

Clock& clock() { return *current.load(std::memory_order_acquire); }

void setClock(Clock* c) { current.store(c ? c : &realClock, std::memory_order_release); }

} // namespace platform
