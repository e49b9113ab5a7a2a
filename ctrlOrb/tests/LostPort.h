#pragma once

#include "EngineRun.h"

#include "foundation/Str.h"
#include "sim/Controller.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ctrlorb_testing {

// A run whose port went away: its step's own failure and, on the next line, the
// port and the system's reason, in the result and the phase alike. The trace log
// tells the loss on one line of its own, and no exchange waits in vain after it.
// The phase may name the failure more closely than the result (a mode 2 file's kind).
inline void expectToldLost(const EndSnapshot& end, const KELMO::Str& failure, const KELMO::Str& lost,
                           const KELMO::Str& log, const KELMO::Str& phaseFailure = {}) {
    const KELMO::Str told = failure + "\n" + lost;
    EXPECT_EQ(end.result, told);
    EXPECT_EQ(end.phase, "Finished: " + (phaseFailure.empty() ? failure : phaseFailure) + "\n" + lost);
    EXPECT_FALSE(end.succeeded);
    int lossLines = 0;
    int wrongBytesAfter = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // The run's closing line quotes the end texts.
        if (line.find("End of operation") != std::string::npos) continue;
        if (line.find(lost) != std::string::npos) ++lossLines;
        else if (lossLines > 0 && line.find("Received wrong bytes") != std::string::npos) ++wrongBytesAfter;
    }
    EXPECT_EQ(lossLines, 1) << log;
    EXPECT_EQ(wrongBytesAfter, 0) << log;
}

// No time-out waited out and nothing tried again: on the virtual clock the run
// ended within a few polls of the port's last event, its vanishing.
inline void expectEndedAtOnce(const sim::Controller& controller, std::int64_t endMs, std::int64_t boundMs = 100) {
    const auto events = controller.events();
    ASSERT_FALSE(events.empty());
    EXPECT_LT(endMs - events.back().event.timeMs, boundMs);
}

} // namespace ctrlorb_testing
