#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Every sleep, tick count and elapsed-time reading of the engine, the Modbus
// master and the window's timing goes through the process-wide clock, so that
// tests can run protocol sequences on virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual std::int64_t nowMs() = 0;
    virtual void sleepMs(std::int64_t ms) = 0;
    // The same time line in microseconds; a clock of whole milliseconds gives nowMs() × 1000.
    virtual std::int64_t nowUs() { return nowMs() * 1000; }
    // Blocks the caller, who holds lock, until the clock reads untilUs or wake is
    // notified; it may also return early for no reason, so callers test their
    // condition again. A clock whose time moves only by sleeping sleeps up to
    // untilUs (rounded up to a whole millisecond) at once.
    virtual void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, std::int64_t untilUs);

    // Milliseconds as a 32-bit tick count that wraps, like the system tick counter.
    std::uint32_t tickCount() { return static_cast<std::uint32_t>(nowMs()); }
};

class RealClock final : public Clock {
public:
    std::int64_t nowMs() override;
    void sleepMs(std::int64_t ms) override;
    std::int64_t nowUs() override;
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, std::int64_t untilUs) override;
};

// Time stands still until someone sleeps; every sleep advances it at once.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t startMs = 0) : now(startMs) {}
    std::int64_t nowMs() override { return now.load(); }
    void sleepMs(std::int64_t ms) override;
    void advance(std::int64_t ms) { sleepMs(ms); }

private:
    std::atomic<std::int64_t> now;
};

Clock& clock();
// Installs a clock for the whole process; nullptr restores the real clock.
void setClock(Clock* clock);

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace platform
