/*
 * Works out when requests and replies finish on the wire, in microseconds on the caller's clock.
 * Each port has two independent busy-until times, one for each direction, so transfers in the same
 * direction queue while opposite ones may overlap. The caller passes the arrival time from
 * requestArrives to schedule, which applies the reply faults and returns the timed parts.
 */
#include "ReplyChannel.h"

#include <algorithm>

namespace sim {
namespace {

// Rounding up keeps a delivery from being due before its last byte: 1001 us becomes 2 ms.
std::int64_t toDueMs(std::int64_t us) { return (us + 999) / 1000; }

Bytes corrupted(Bytes bytes, const Fault& fault) {
    if (bytes.empty()) return bytes;
    const int size = static_cast<int>(bytes.size());
    // A negative index counts from the end, so -1 is the last byte.
    int at = fault.index < 0 ? size + fault.index : fault.index;
    at = std::clamp(at, 0, size - 1);
    bytes[at] ^= static_cast<unsigned char>(fault.value < 0 ? 0xFF : fault.value);
    return bytes;
}

} // namespace

WireFormat wireFormatOf(const platform::InProcessPort& port) {
    const int parityBits = port.parity() == platform::Parity::None ? 0 : 1;
    return {port.baud(), 1 + 8 + parityBits + port.stopBits()};
}

void ReplyChannel::reset(int port) { lines.erase(port); }

std::int64_t ReplyChannel::wireUs(std::size_t count, const WireFormat& format) const {
    if (!pacing.wireTime || format.baud <= 0) return 0;
    // Multiplying before dividing keeps the precision: 10 bytes of 11 bits at 19200 baud take 5729
    // us.
    return static_cast<std::int64_t>(count) * format.bitsPerByte * 1'000'000 / format.baud;
}

std::int64_t ReplyChannel::requestArrives(int port, std::size_t count, const WireFormat& format, std::int64_t nowUs) {
    Line& line = lines[port];
    const std::int64_t start = std::max(nowUs, line.txFreeUs);
    line.txFreeUs = start + wireUs(count, format);
    return line.txFreeUs;
}

std::vector<Delivery> ReplyChannel::schedule(int port, const Answer& answer, const WireFormat& format,
                                             std::int64_t arrivedUs) {
    const auto& faults = answer.faults;
    // Returning here leaves rxFreeUs unchanged, so a reply that is not sent delays no later one.
    if (answer.reply.empty() || has(faults, FaultKind::Drop) || has(faults, FaultKind::Vanish)) return {};

    Bytes reply = answer.reply;
    std::int64_t extraMs = answer.workMs;
    for (const Fault& f : faults) {
        if (f.kind == FaultKind::Corrupt) reply = corrupted(std::move(reply), f);
        if (f.kind == FaultKind::Delay) extraMs += f.ms;
    }

    Line& line = lines[port];
    std::int64_t startUs = arrivedUs + (pacing.latencyMs + extraMs) * 1000;
    startUs = std::max(startUs, line.rxFreeUs);

    std::vector<Bytes> parts{reply};
    std::int64_t pauseMs = 0;
    if (has(faults, FaultKind::Split) && reply.size() > 1) {
        const Fault& f = first(faults, FaultKind::Split);
        std::size_t head = f.index > 0 ? static_cast<std::size_t>(f.index) : reply.size() / 2;
        // Keeps both parts non-empty: for 10 bytes, index 0 splits at 5 and index 50 at 9.
        head = std::clamp<std::size_t>(head, 1, reply.size() - 1);
        parts = {Bytes(reply.begin(), reply.begin() + head), Bytes(reply.begin() + head, reply.end())};
        pauseMs = f.ms;
    }

    std::vector<Delivery> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) startUs += pauseMs * 1000;
        startUs += wireUs(parts[i].size(), format);
        out.push_back({parts[i], toDueMs(startUs), startUs});
    }
    line.rxFreeUs = startUs;
    return out;
}

} // namespace sim
