#include "Faults.h"

#include <algorithm>

namespace sim {

bool covers(Request selector, Request request) {
    if (selector == request || selector == Request::Any) return true;
    switch (selector) {
    case Request::Boot:
        return request == Request::BootSync || request == Request::BootBlock || request == Request::BootStart;
    case Request::Kernel:
        return request == Request::KernelInfo || request == Request::KernelErase || request == Request::KernelWrite;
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
        if (f.registerStart >= 0 && f.registerStart != registerStart) continue;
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

const Fault& first(const std::vector<Fault>& active, FaultKind kind) {
    return *std::find_if(active.begin(), active.end(), [kind](const Fault& f) { return f.kind == kind; });
}

} // namespace sim
