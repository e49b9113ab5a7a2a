/*
 * Replays timed DTR and RTS changes on the simulated port and compares the mode changes the
 * controller recorded, with their times. run() sets the line type before opening the port, carries
 * out the steps and returns the changes counted from the start of the sequence. Types 0 and 1
 * follow the level of DTR, type 2 resets while DTR is asserted and reads RTS when it is released,
 * and type 3 reacts to neither.
 */
#include "SimFixture.h"

using namespace simtest;
using sim::Mode;

namespace {

struct Step {
    enum { Dtr, Rts, Wait, Close } what;
    // A line level for Dtr and Rts, milliseconds for Wait, and unused for Close.
    int value;
};

struct Change {
    std::int64_t timeMs;
    Mode mode;
    bool operator==(const Change&) const = default;
};

class ProgrammingLinesTest : public SimFixture {
protected:
    std::vector<Change> run(int lineType, const std::vector<Step>& steps) {
        controller.setLineType(lineType);
        openForModbus();
        for (const auto& s : steps) {
            switch (s.what) {
            case Step::Dtr: port->setDtr(s.value != 0); break;
            case Step::Rts: port->setRts(s.value != 0); break;
            case Step::Wait: virtualClock.advance(s.value); break;
            case Step::Close: port->close(); break;
            }
        }
        std::vector<Change> out;
        // The virtual clock starts at 1000, so this makes the first step time 0.
        for (const auto& c : controller.modeChanges()) out.push_back({c.timeMs - 1000, c.mode});
        return out;
    }
};

// The engine's sequences into programming mode and back, 100 ms apart.
const std::vector<Step> type0 = {{Step::Dtr, 1}, {Step::Wait, 2000}, {Step::Wait, 100}, {Step::Dtr, 0}};
const std::vector<Step> type1 = {{Step::Dtr, 1}, {Step::Wait, 50}, {Step::Wait, 100}, {Step::Dtr, 0}, {Step::Wait, 100}};
// Two DTR pulses, the first with RTS asserted and the second without it, so they select different
// modes.
const std::vector<Step> type2 = {{Step::Dtr, 1}, {Step::Rts, 1}, {Step::Wait, 50}, {Step::Dtr, 0}, {Step::Wait, 50},
                                 {Step::Wait, 100},
                                 {Step::Dtr, 1}, {Step::Rts, 0}, {Step::Wait, 50}, {Step::Dtr, 0}, {Step::Wait, 50}};

} // namespace

TEST_F(ProgrammingLinesTest, TypeZeroHoldsProgrammingModeWhileDtrIsAsserted) {
    EXPECT_EQ(run(0, type0), (std::vector<Change>{{0, Mode::Programming}, {2100, Mode::Run}}));
    EXPECT_EQ(controller.mode(), Mode::Run);
}

TEST_F(ProgrammingLinesTest, TypeOneLikewise) {
    EXPECT_EQ(run(1, type1), (std::vector<Change>{{0, Mode::Programming}, {150, Mode::Run}}));
}

TEST_F(ProgrammingLinesTest, TypeTwoAppliesTheModeRtsSelectsAtTheEndOfTheDtrPulse) {
    // DTR rises at 0 and falls at 50 with RTS set, giving Programming. It rises again at 50 + 50 +
    // 100 = 200 and falls at 250 with RTS clear, giving Run.
    EXPECT_EQ(run(2, type2), (std::vector<Change>{{0, Mode::Reset},
                                                  {50, Mode::Programming},
                                                  {200, Mode::Reset},
                                                  {250, Mode::Run}}));
}

TEST_F(ProgrammingLinesTest, TypeTwoStaysInProgrammingModeWhileOnlyRtsChanges) {
    // RTS drops after the DTR pulse has ended, so it is not read and the mode stays.
    const auto changes = run(2, {{Step::Rts, 1}, {Step::Dtr, 1}, {Step::Wait, 50}, {Step::Dtr, 0}, {Step::Rts, 0}});
    EXPECT_EQ(changes.back(), (Change{50, Mode::Programming}));
    EXPECT_EQ(controller.mode(), Mode::Programming);
}

TEST_F(ProgrammingLinesTest, StandbyPulseRestartsIntoRunMode) {
    const std::vector<Step> standby = {{Step::Rts, 0}, {Step::Wait, 50}, {Step::Dtr, 1}, {Step::Wait, 50},
                                       {Step::Dtr, 0}, {Step::Wait, 500}};
    // Clearing RTS at 0 records nothing; the changes are the two edges of the DTR pulse, at 50 and
    // 100.
    EXPECT_EQ(run(2, standby), (std::vector<Change>{{50, Mode::Reset}, {100, Mode::Run}}));
    EXPECT_EQ(controller.mode(), Mode::Run);
}

TEST_F(ProgrammingLinesTest, ClosingThePortReleasesTheLines) {
    EXPECT_EQ(run(0, {{Step::Dtr, 1}, {Step::Wait, 30}, {Step::Close, 0}}),
              (std::vector<Change>{{0, Mode::Programming}, {30, Mode::Run}}));
}

TEST_F(ProgrammingLinesTest, LinesSetBeforeOpenActWhenThePortOpens) {
    port->setDtr(true);
    virtualClock.advance(10);
    openForModbus();
    EXPECT_EQ(controller.mode(), Mode::Programming);
    // The change is dated 1010, when the port opened, not 1000, when DTR was set.
    EXPECT_EQ(controller.modeChanges().at(0).timeMs, 1010);
}

TEST_F(ProgrammingLinesTest, UnwiredTypesNeverLeaveRunMode) {
    // Even the sequence that works for type 2 leaves no change here, not a passing reset either.
    EXPECT_TRUE(run(3, type2).empty());
    EXPECT_EQ(controller.mode(), Mode::Run);
}
