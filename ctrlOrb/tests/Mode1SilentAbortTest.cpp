// The window's abort while a mode 1 controller has fallen silent in the middle
// of a block: the engine would try the block again and again, each time waiting
// out the time-out, so the request is honoured between those tries and the run
// ends, aborted, within the time of the one in flight.
#include "Mode1Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

struct SilentCase {
    const char* name;
    Fault silence;
    Request tried;     // the request the engine sends again for the silent block
    int before;        // how often it went out for the blocks before the silent one
    int triesSeen;     // the silent block's tries when the abort comes
    int timeoutMs;     // the time-out of the exchange in flight then
    Request alsoSent;  // another request of each try ...
    int alsoCount;     // ... and how often it went out in all
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

// Image of three blocks, kernel of three (256, 256, 88 bytes); the second block falls silent.
const SilentCase silentCases[] = {
    {"KernelBlockFirstTry", {.on = Request::Boot1Block, .kind = FaultKind::Drop, .nth = 2}, Request::Boot1Block, 1, 1,
     500, Request::Kernel1Handshake, 0},
    {"KernelBlockFifthTry", {.on = Request::Boot1Block, .kind = FaultKind::Drop, .nth = 2}, Request::Boot1Block, 1, 5,
     500, Request::Kernel1Handshake, 0},
    {"WriteCommandFirstTry", {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Drop, .nth = 2},
     Request::Kernel1WriteCmd, 1, 1, 1500, Request::Kernel1Data, 1},
    {"WriteCommandThirdTry", {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Drop, .nth = 2},
     Request::Kernel1WriteCmd, 1, 3, 1500, Request::Kernel1Data, 1},
    {"WriteCommandTenthTry", {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Drop, .nth = 2},
     Request::Kernel1WriteCmd, 1, 10, 1500, Request::Kernel1Data, 1},
    // The write command is answered, the block's acknowledgement never comes.
    {"DataFrameSecondTry", {.on = Request::Kernel1Data, .kind = FaultKind::Drop, .nth = 2}, Request::Kernel1Data, 1, 2,
     500, Request::Kernel1WriteCmd, 3},
};

class Mode1SilentAbort : public Mode1Fixture, public ::testing::WithParamInterface<SilentCase> {
protected:
    // The window's abort at the first sleep of the worker once the silent block
    // has been tried that often; notes the time of the request.
    void abortAtTry(Request tried, int triesBefore, int tries) {
        clock.onSleep = [this, tried, triesBefore, tries] {
            if (requestedAtMs < 0 && count(tried) - triesBefore >= tries && requestDwlTermination())
                requestedAtMs = clock.nowMs();
        };
    }

    std::int64_t requestedAtMs = -1;
};

} // namespace

TEST_P(Mode1SilentAbort, EndsWithinOneTryAsAborted) {
    const SilentCase& c = GetParam();
    controller.setMode1(setup);
    controller.addFault(c.silence);
    abortAtTry(c.tried, c.before, c.triesSeen);

    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0), DwlOp::Download, true);
    const std::int64_t endedAtMs = clock.nowMs(); // nothing moves the clock once the engine has ended

    ASSERT_GE(requestedAtMs, 0) << "no abort request";
    EXPECT_EQ(end.state, DwlState::Aborted) << end.result;
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    // The try in flight ends by its time-out; no further one starts.
    EXPECT_LE(endedAtMs - requestedAtMs, c.timeoutMs);
    EXPECT_EQ(count(c.tried), c.before + c.triesSeen);
    EXPECT_EQ(count(c.alsoSent), c.alsoCount);
    EXPECT_NE(readLog().find("End of operation Download: Aborted; result: \"STR_MSG_ABORTED \"; phase: \"Finished: "
                             "Download aborted!\""),
              std::string::npos)
        << readLog();
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode1SilentAbort, ::testing::ValuesIn(silentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A request that comes while the last try of a block is in flight finds no
// try left: the run fails with the block's own error, and says so.
TEST_F(Mode1SilentAbort, ARequestDuringTheLastTryFindsTheRunFailed) {
    controller.setMode1(setup);
    controller.addFault({.on = Request::Kernel1WriteCmd, .kind = FaultKind::Drop, .nth = 2});
    abortAtTry(Request::Kernel1WriteCmd, 1, 11);

    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0), DwlOp::Download, true);

    ASSERT_GE(requestedAtMs, 0) << "no abort request";
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_WRITE_CMD_ERROR");
    EXPECT_EQ(count(Request::Kernel1WriteCmd), 1 + 11);
    EXPECT_NE(readLog().find("End of operation Download: Failed; result: \"STR_MSG_WRITE_CMD_ERROR\""),
              std::string::npos)
        << readLog();
}
