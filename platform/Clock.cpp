#include "Clock.h"

#include <chrono>
#include <thread>

namespace platform {

void Clock::waitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, std::int64_t untilUs) {
    // Nobody can bring the time on while this thread waits: it is this thread's sleep that does.
    const std::int64_t ms = (untilUs + 999) / 1000 - nowMs();
    if (ms <= 0) return;
    lock.unlock();
    sleepMs(ms);
    lock.lock();
}

std::int64_t RealClock::nowMs() { return nowUs() / 1000; }

std::int64_t RealClock::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, std::int64_t untilUs) {
    using namespace std::chrono;
    wake.wait_until(lock, steady_clock::time_point(duration_cast<steady_clock::duration>(microseconds(untilUs))));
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
