#pragma once

#include "foundation/Str.h"

#include <atomic>
#include <mutex>

namespace KELMO::CTRLORB {

class DwlOrb;

// A status text shared between the worker and the window: assigned and
// copied whole under the one text lock, so a reader never sees a mixture.
class StatusText {
public:
    StatusText() = default;
    StatusText(const StatusText&) = delete;
    StatusText& operator=(const StatusText&) = delete;

    StatusText& operator=(const KELMO::Str& text);
    KELMO::Str get() const;
    operator KELMO::Str() const { return get(); }
    void clear() { *this = KELMO::Str(); }

private:
    KELMO::Str value;
};

// The run's status, read by the window's timer while the worker writes it.
// The end state is stored with release ordering after the texts it describes;
// readers load it with acquire ordering before they read the texts.
extern std::atomic<int> dwlState;
extern std::atomic<int> dwlProgress;
extern StatusText dwlPhaseText;
extern StatusText dwlResultText;
extern StatusText dwlDetailText;
extern StatusText dwlControllerName;
extern StatusText dwlHwFamily;
extern std::atomic<bool> dwlIdentityChecked;
extern std::atomic<int> dwlRetryCount;
// Whether the run did what was asked: written before the end state and read
// after it, so the end state's release ordering publishes it. False for every
// end but Finished, and for a Finished run that transferred nothing or failed
// its transfer (the result text alone cannot say: "Flash OK" is a failure).
extern std::atomic<bool> dwlSucceeded;

// dwlInstance and the termination request share this one lock.
std::mutex& dwlRegistrationLock();
// Read or written only while dwlRegistrationLock() is held.
extern DwlOrb* dwlInstance;

// The window's abort: sends the termination request to the registered engine
// under the registration lock; false when no engine is registered.
bool requestDwlTermination();
bool isDwlEngineRegistered();

} // namespace KELMO::CTRLORB
