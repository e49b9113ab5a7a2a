#pragma once

#include "platform/InProcessPort.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// Run: the application runs (the identity registers answer). Programming: the
// boot ROM (and after it the kernel) listens. Reset: held in reset by DTR (line type 2).
enum class Mode { Run, Programming, Reset };

const char* toString(Mode mode);

// The controller (re)started in a mode at a clock time.
struct ModeChange {
    std::int64_t timeMs = 0;
    Mode mode = Mode::Run;
};

// How the controller's reset and mode inputs are wired to DTR and RTS:
// type 0 and 1: DTR asserted holds the controller in programming mode, its
// release restarts it into run mode; type 2: DTR asserted holds it in reset and
// its release restarts it into the mode RTS selects (asserted: programming).
// Any other type: the lines are not wired and the controller stays in run mode.
// The lines seen are those on the wire: closing the port releases both.
class ProgrammingLines {
public:
    explicit ProgrammingLines(int lineType = 0) : type(lineType) {}

    void setLineType(int lineType) { type = lineType; }
    int lineType() const { return type; }

    // Feeds one port event; returns the new mode when the controller restarted.
    std::optional<Mode> onEvent(const platform::PortEvent& event);

    Mode mode() const { return current; }
    const std::vector<ModeChange>& changes() const { return history; }

private:
    std::optional<Mode> lineChanged(std::int64_t timeMs, bool newDtr, bool newRts);
    std::optional<Mode> enter(std::int64_t timeMs, Mode mode);

    int type;
    bool dtr = false;
    bool rts = false;
    Mode current = Mode::Run;
    std::vector<ModeChange> history;
};

} // namespace sim
