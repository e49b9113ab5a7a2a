/*
 * Decides which injected faults apply to a request. FaultBook counts, for each fault, the requests
 * that matched it and hands out those whose turn has come; the free functions then search that
 * list by kind or add up its delays. Responders take the faults of a request once and work from
 * the list, because each take advances the counts.
 */
#include "Faults.h"

#include <algorithm>

namespace sim {

// Not symmetric: a Boot selector covers a BootSync request, but not the other way round. The range
// tests depend on the order of the Request enumerators, so a new one placed between their ends is
// covered too.
bool covers(Request selector, Request request) {
    if (selector == request || selector == Request::Any) return true;
    switch (selector) {
    case Request::Boot:
        return request == Request::BootSync || request == Request::BootBlock || request == Request::BootStart ||
               (request >= Request::Boot1Connect && request <= Request::Boot1Jump);
    case Request::Kernel:
        return request == Request::KernelInfo || request == Request::KernelErase || request == Request::KernelWrite ||
               (request >= Request::Kernel1Handshake && request <= Request::Kernel1Read);
    default:
        return false;
    }
}

const char* toString(Request request) {
    switch (request) {
    case Request::Any: return "Any";
    case Request::Modbus: return "Modbus";
    case Request::Boot: return "Boot";
    case Request::BootSync: return "BootSync";
    case Request::BootBlock: return "BootBlock";
    case Request::BootStart: return "BootStart";
    case Request::Kernel: return "Kernel";
    case Request::KernelInfo: return "KernelInfo";
    case Request::KernelErase: return "KernelErase";
    case Request::KernelWrite: return "KernelWrite";
    case Request::Boot1Connect: return "Boot1Connect";
    case Request::Boot1Calibrate: return "Boot1Calibrate";
    case Request::Boot1Security: return "Boot1Security";
    case Request::Boot1Block: return "Boot1Block";
    case Request::Boot1Jump: return "Boot1Jump";
    case Request::Kernel1Handshake: return "Kernel1Handshake";
    case Request::Kernel1Blank: return "Kernel1Blank";
    case Request::Kernel1Erase: return "Kernel1Erase";
    case Request::Kernel1WriteCmd: return "Kernel1WriteCmd";
    case Request::Kernel1Data: return "Kernel1Data";
    case Request::Kernel1Read: return "Kernel1Read";
    }
    return "?";
}

void FaultBook::add(const Fault& fault) { entries.push_back({fault, 0}); }

void FaultBook::clear() { entries.clear(); }

std::vector<Fault> FaultBook::take(Request request, int registerStart) {
    std::vector<Fault> active;
    for (auto& entry : entries) {
        const Fault& f = entry.fault;
        if (!covers(f.on, request)) continue;
        // A fault tied to another register start is passed over before counting, so its count
        // stands still; a negative start accepts any register.
        if (f.registerStart >= 0 && f.registerStart != registerStart) continue;
        // Matches count from 1, whether the fault fires or not. With nth 2 and times 3 it fires on
        // matches 2, 3 and 4; with times 0 it fires from the second on without end.
        const int match = ++entry.matches;
        if (match < f.nth) continue;
        if (f.times > 0 && match >= f.nth + f.times) continue;
        active.push_back(f);
    }
    return active;
}

bool has(const std::vector<Fault>& active, FaultKind kind) {
    return std::any_of(active.begin(), active.end(), [kind](const Fault& f) { return f.kind == kind; });
}

// Call only after has() found the kind, since without a match this dereferences end(). The
// reference lives as long as the list.
const Fault& first(const std::vector<Fault>& active, FaultKind kind) {
    return *std::find_if(active.begin(), active.end(), [kind](const Fault& f) { return f.kind == kind; });
}

// Several delays add up: 100 ms and 250 ms make 350. Other kinds that carry a time are left out.
std::int64_t delayMs(const std::vector<Fault>& active) {
    std::int64_t ms = 0;
    for (const Fault& f : active)
        if (f.kind == FaultKind::Delay) ms += f.ms;
    return ms;
}

} // namespace sim
