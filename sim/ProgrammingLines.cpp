/*
 * Turns port events into controller restarts by watching for edges of DTR. onEvent merges each
 * event with the remembered level of the other line, lineChanged decides by wiring type, and enter
 * stores the mode and its history entry together.
 */
#include "ProgrammingLines.h"

namespace sim {

using platform::PortEvent;

const char* toString(Mode mode) {
    switch (mode) {
    case Mode::Run: return "Run";
    case Mode::Programming: return "Programming";
    case Mode::Reset: return "Reset";
    }
    return "?";
}

std::optional<Mode> ProgrammingLines::onEvent(const PortEvent& event) {
    switch (event.kind) {
    case PortEvent::Kind::Dtr: return lineChanged(event.timeMs, event.value != 0, rts);
    case PortEvent::Kind::Rts: return lineChanged(event.timeMs, dtr, event.value != 0);
    // Closing with DTR asserted counts as its release, and with RTS low too, type 2 goes to Run.
    case PortEvent::Kind::Close: return lineChanged(event.timeMs, false, false);
    default: return std::nullopt;
    }
}

std::optional<Mode> ProgrammingLines::lineChanged(std::int64_t timeMs, bool newDtr, bool newRts) {
    // Edges need the old level, so they are taken before dtr is overwritten; repeating a level
    // restarts nothing.
    const bool dtrRose = newDtr && !dtr;
    const bool dtrFell = !newDtr && dtr;
    dtr = newDtr;
    rts = newRts;
    switch (type) {
    case 0:
    case 1:
        if (dtrRose) return enter(timeMs, Mode::Programming);
        if (dtrFell) return enter(timeMs, Mode::Run);
        return std::nullopt;
    case 2:
        if (dtrRose) return enter(timeMs, Mode::Reset);
        if (dtrFell) return enter(timeMs, rts ? Mode::Programming : Mode::Run);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Mode> ProgrammingLines::enter(std::int64_t timeMs, Mode mode) {
    current = mode;
    history.push_back({timeMs, mode});
    return mode;
}

} // namespace sim
