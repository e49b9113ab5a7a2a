/*
 * Holds the run status that worker and window share, and passes the window's abort to the
 * registered engine. Separate mutexes guard the texts and the engine pointer, so writing a text
 * does not wait for a termination request.
 */
#include "DwlStatus.h"

#include "DwlOrb.h"

namespace KELMO::CTRLORB {

namespace {
std::mutex textLock;
std::mutex registrationLock;
} // namespace

StatusText& StatusText::operator=(const KELMO::Str& text) {
    // Copied before the lock is taken and then swapped in, so the old text is freed only after the
    // lock is released.
    KELMO::Str copy = text;
    std::lock_guard guard(textLock);
    value.swap(copy);
    return *this;
}

KELMO::Str StatusText::get() const {
    std::lock_guard guard(textLock);
    return value;
}

std::atomic<int> dwlState{0};
std::atomic<int> dwlProgress{0};
StatusText dwlPhaseText;
StatusText dwlResultText;
StatusText dwlDetailText;
StatusText dwlControllerName;
StatusText dwlHwFamily;
std::atomic<bool> dwlIdentityChecked{false};
std::atomic<int> dwlRetryCount{1};
std::atomic<bool> dwlSucceeded{false};
DwlOrb* dwlInstance = nullptr;

std::mutex& dwlRegistrationLock() { return registrationLock; }

bool requestDwlTermination() {
    std::lock_guard guard(registrationLock);
    if (!dwlInstance) return false;
    // Runs with the lock held; std::mutex is not recursive, so Terminate must not take
    // dwlRegistrationLock() itself.
    dwlInstance->Terminate();
    return true;
}

bool isDwlEngineRegistered() {
    std::lock_guard guard(registrationLock);
    return dwlInstance != nullptr;
}

} // namespace KELMO::CTRLORB
