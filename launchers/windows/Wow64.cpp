#include "launchers/windows/Wow64.h"

namespace launchers {

IsWow64ProcessFn isWow64ProcessIn(HMODULE kernel32) {
    if (!kernel32)
        return nullptr;
    // Through the generic function type, which converts to and from any other
    // without a warning.
    const auto address = reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "IsWow64Process"));
    return reinterpret_cast<IsWow64ProcessFn>(address);
}

} // namespace launchers
