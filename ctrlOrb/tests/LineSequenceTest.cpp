/*
 * Drives the DTR and RTS sequences of DwlLink on an in-process port and checks which line changes
 * when. The clock is virtual, so the expected times are exact milliseconds. The table-driven test
 * opens the link, forgets what the opening did to the lines, runs one sequence and compares both
 * the line changes and the time the call took. The other tests look at the levels left on the wire
 * and at single calls.
 */
#include "WirePeer.h"

#include "ctrlOrb/DwlLink.h"

#include <gtest/gtest.h>

#include <string>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

// "time:DTR=1" lines of what the controller sees, from the open on.
std::vector<std::string> lineTimeline(InProcessPort& port, std::int64_t from) {
    std::vector<std::string> out;
    for (const auto& e : port.events()) {
        if (e.kind != PortEvent::Kind::Dtr && e.kind != PortEvent::Kind::Rts) continue;
        out.push_back(std::to_string(e.timeMs - from) + ":" + (e.kind == PortEvent::Kind::Dtr ? "DTR=" : "RTS=") +
                      std::to_string(e.value));
    }
    return out;
}

struct SequenceCase {
    const char* name;
    int lineType;
    bool intoProgramming;
    std::vector<std::string> timeline;
    // Can exceed the time of the last change, because a sequence may hold its final level before
    // it returns.
    int durationMs;
};

// Type 0 holds DTR for the configured TimeActiveReset, here 2000 ms. Type 2 raises DTR, sets RTS
// at the same instant, drops DTR at 50 ms and returns at 100 ms. Types without a sequence neither
// touch a line nor take time.
const SequenceCase sequenceCases[] = {
    {"Type0Programming", 0, true, {"0:DTR=1"}, 2000},
    {"Type0Run", 0, false, {"0:DTR=0"}, 0},
    {"Type1Programming", 1, true, {"0:DTR=1"}, 50},
    {"Type1Run", 1, false, {"0:DTR=0"}, 100},
    {"Type2Programming", 2, true, {"0:DTR=1", "0:RTS=1", "50:DTR=0"}, 100},
    {"Type2Run", 2, false, {"0:DTR=1", "0:RTS=0", "50:DTR=0"}, 100},
    {"OtherTypeNothing", 3, true, {}, 0},
    {"NegativeTypeNothing", -1, false, {}, 0},
};

class LineSequences : public ::testing::TestWithParam<SequenceCase> {};


void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

} // namespace

TEST_P(LineSequences, Timeline) {
    const SequenceCase& c = GetParam();
    WirePeer peer;
    WireFixture fixture(peer);
    DwlLink link(DwlParams{{"TimeActiveReset", "2000"}});
    link.open("COM2");
    InProcessPort& port = *fixture.madePorts().at(0);
    // Must follow the open and precede the sequence, or line changes made while opening would
    // appear in the timeline.
    port.clearEvents();
    const std::int64_t start = fixture.clock.nowMs();
    if (c.intoProgramming)
        link.enterDownloadMode(c.lineType);
    else
        link.enterRunMode(c.lineType);
    EXPECT_EQ(lineTimeline(port, start), c.timeline);
    EXPECT_EQ(fixture.clock.nowMs() - start, c.durationMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSequences, ::testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineSequence, Type2LeavesRtsSelectingTheMode) {
    WirePeer peer;
    WireFixture fixture(peer);
    DwlLink link(DwlParams{});
    link.open("COM2");
    InProcessPort& port = *fixture.madePorts().at(0);
    link.enterDownloadMode(2);
    EXPECT_TRUE(port.wireRts());
    EXPECT_FALSE(port.wireDtr());
    // RTS was just seen high, so this shows that the run sequence really lowers it.
    link.enterRunMode(2);
    EXPECT_FALSE(port.wireRts());
    EXPECT_FALSE(port.wireDtr());
}

TEST(LineSequence, StandbyPulse) {
    WirePeer peer;
    WireFixture fixture(peer);
    DwlLink link(DwlParams{});
    link.open("COM2");
    InProcessPort& port = *fixture.madePorts().at(0);
    port.clearEvents();
    const std::int64_t start = fixture.clock.nowMs();
    link.putInStandby();
    EXPECT_EQ(lineTimeline(port, start), (std::vector<std::string>{"0:RTS=0", "50:DTR=1", "100:DTR=0"}));
    // The last change is at 100 ms, so the call rests another 500 ms before it returns.
    EXPECT_EQ(fixture.clock.nowMs() - start, 600);
}

TEST(LineSequence, NegativeHoldTimeIsNoWait) {
    WirePeer peer;
    WireFixture fixture(peer);
    DwlLink link(DwlParams{{"TimeActiveReset", "-5"}});
    link.open("COM2");
    const std::int64_t start = fixture.clock.nowMs();
    link.enterDownloadMode(0);
    // The clock must not move at all: -5 counts as zero, not as a huge unsigned wait.
    EXPECT_EQ(fixture.clock.nowMs() - start, 0);
}

TEST(LineSequence, DtrAndRtsArgumentsAreInverted) {
    WirePeer peer;
    WireFixture fixture(peer);
    DwlLink link(DwlParams{});
    link.open("COM2");
    InProcessPort& port = *fixture.madePorts().at(0);
    link.setDtr(0);
    EXPECT_TRUE(port.wireDtr());
    link.setDtr(1);
    EXPECT_FALSE(port.wireDtr());
    link.setRts(0);
    EXPECT_TRUE(port.wireRts());
    // Any nonzero argument, negative ones included, gives a low line; the call before left it
    // high, so the change is real.
    link.setRts(-3);
    EXPECT_FALSE(port.wireRts());
}
