#include "Mode1Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

class Mode1Mends : public Mode1Fixture {};

// Download with a check, then an upload of the same controller, for one range layout.
struct LayoutCase {
    const char* name;
    std::array<sim::FlashRange, 3> ranges;
    std::size_t imageSize;
    const char* failure; // nullptr: download and check succeed
    std::vector<std::uint32_t> written;
    std::size_t uploadSize;
    std::uint32_t firstRead; // where the upload starts reading
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

const LayoutCase layoutCases[] = {
    {"RangeZeroUsed", {{{0x8000, 0x8400}, {0x20000, 0x20400}, {0, 0}}}, 1500, nullptr, {0x8000, 0x8200, 0x20000},
     2048, 0x8000},
    // Reading once stopped here: one block for the upload, less than was written for the check.
    {"MinFlashZero", {{{0, 0x400}, {0x20000, 0x20400}, {0, 0}}}, 1500, nullptr, {0x0000, 0x0200, 0x20000}, 2048, 0},
    // Reading once started at address 0, where this controller has no flash.
    {"RangeZeroUnused", {{{0, 0}, {0x20000, 0x20200}, {0x30000, 0x30600}}}, 1500, nullptr, {0x20000, 0x30000, 0x30200},
     2048, 0x20000},
    {"ImageTooLarge", {{{0x8000, 0x8400}, {0, 0}, {0, 0}}}, 1500, "STR_MSG_MAX_FILE_SIZE_EXCEEDED", {0x8000, 0x8200},
     1024, 0x8000},
};

class RangeLayouts : public Mode1Fixture, public ::testing::WithParamInterface<LayoutCase> {};

// Read replies of unusual shape, each of which the earlier reception could not take.
struct ReplyCase {
    const char* name;
    int readLead;
    int readTail;
    int trailingByte; // after the closing "1"; -1: none
    unsigned char fill; // the image's bytes
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

const ReplyCase replyCases[] = {
    {"TenBytesBeforeTheClosingOne", 0, 10, -1, 0x5A},
    {"ManyBytesAroundTheBlock", 7, 25, -1, 0x5A},
    {"StaleOneAfterEachReply", 0, 0, 0x31, 0x5A},
    {"OnesInsideTheBlockAreData", 2, 3, -1, 0x31},
};

class ReplyShapes : public Mode1Fixture, public ::testing::WithParamInterface<ReplyCase> {};

// The largest progress the window could have seen while the engine waited.
std::shared_ptr<std::atomic<int>> watchProgress(WatchingClock& clock) {
    auto highest = std::make_shared<std::atomic<int>>(0);
    clock.onSleep = [highest] {
        const int now = dwlProgress.load();
        if (now > highest->load()) highest->store(now);
    };
    return highest;
}

} // namespace

TEST_P(RangeLayouts, DownloadCheckAndUploadWalkTheSamePlan) {
    const LayoutCase& c = GetParam();
    setRanges(c.ranges);
    params["ExecFlashCheck"] = "1";
    const bVect image = patternImage(c.imageSize, 0, 0);
    const EndSnapshot end = run(kernelImage, image);
    if (c.failure) {
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.result, c.failure);
        EXPECT_NE(readLog().find("Maximum file size exceeeded!"), std::string::npos);
    } else {
        EXPECT_EQ(end.state, DwlState::Finished) << end.result;
        // The check read back exactly the blocks written.
        EXPECT_EQ(addresses(Request::Kernel1Read), c.written);
    }
    EXPECT_EQ(addresses(Request::Kernel1WriteCmd), c.written);

    const std::size_t readsBefore = addresses(Request::Kernel1Read).size();
    EndSnapshot uploadEnd;
    const auto uploaded = upload(uploadEnd);
    EXPECT_EQ(uploadEnd.state, DwlState::Finished) << uploadEnd.result;
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->size(), c.uploadSize);
    const std::size_t kept = std::min(c.imageSize, c.written.size() * 512);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + kept, uploaded->begin()));
    EXPECT_TRUE(std::all_of(uploaded->begin() + kept, uploaded->end(), [](unsigned char b) { return b == 0xFF; }));
    EXPECT_EQ(addresses(Request::Kernel1Read).at(readsBefore), c.firstRead);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeLayouts, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mode1Mends, UploadOfRangesThatHoldNoBlockIsAnError) {
    setRanges({{{0, 0}, {0, 0}, {0, 0}}});
    EndSnapshot end;
    const auto uploaded = upload(end, false);
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_UPLOADING_ERROR: STR_MSG_SIZE_ERROR");
    EXPECT_FALSE(uploaded);
    EXPECT_EQ(count(Request::Kernel1Read), 0);
}

TEST_F(Mode1Mends, AnswersToResentHandshakesAreNotTakenForTheNextReply) {
    // Every handshake is answered late, so it goes out several times and each
    // sending gets its "1". The flash holds old data: skipping the erase would
    // make every write fail.
    setup.flashFill = 0x00;
    const Fault lateHandshake{.on = Request::Kernel1Handshake, .kind = FaultKind::Delay, .ms = 100};
    controller.addFault(lateHandshake);
    params["ExecFlashCheck"] = "1";
    const bVect image = patternImage(1500, 0, 0);
    const EndSnapshot end = run(kernelImage, image);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_GE(count(Request::Kernel1Handshake), 3);
    EXPECT_EQ(controller.mode1State().flash().erases(), 1);

    // The upload's handshake as well: its extra answers are not the first block's start.
    EndSnapshot uploadEnd;
    const auto uploaded = upload(uploadEnd);
    EXPECT_EQ(uploadEnd.state, DwlState::Finished) << uploadEnd.result;
    ASSERT_TRUE(uploaded);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), uploaded->begin()));
}

TEST_F(Mode1Mends, AnswersToResentJumpsAreInBeforeTheKernelHearsAnything) {
    controller.addFault({.on = Request::Boot1Jump, .kind = FaultKind::Delay, .ms = 300});
    EXPECT_EQ(run(kernelImage, patternImage(600, 0, 0)).state, DwlState::Finished);
    std::int64_t lastJumpAnswer = 0;
    std::int64_t firstHandshake = -1;
    int jumps = 0;
    for (const auto& e : controller.exchanges()) {
        if (e.request == Request::Boot1Jump) {
            ++jumps;
            lastJumpAnswer = std::max(lastJumpAnswer, e.dueMs);
        }
        if (e.request == Request::Kernel1Handshake && firstHandshake < 0) firstHandshake = e.timeMs;
    }
    EXPECT_GE(jumps, 5);
    EXPECT_GT(firstHandshake, lastJumpAnswer);
    // ...and dropped: the line was flushed after the last of them.
    bool flushed = false;
    for (const auto& e : controller.events())
        flushed = flushed || (e.event.kind == platform::PortEvent::Kind::FlushIn && e.event.timeMs >= lastJumpAnswer &&
                              e.event.timeMs < firstHandshake);
    EXPECT_TRUE(flushed);
}

TEST_F(Mode1Mends, CheckReadsTheBlocksAfterASkippedOne) {
    // Block 2 is erased and skipped; a cell of block 3 does not take its write.
    controller.addFault({.on = Request::Kernel1Data, .kind = FaultKind::StuckByte, .nth = 2, .times = 1, .index = 5});
    params["ExecFlashCheck"] = "1";
    const EndSnapshot end = run(kernelImage, patternImage(3 * 512, 512, 1024));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_PROGRAM_AND_FLASH_ARE_DIFFERENT");
    EXPECT_EQ(addresses(Request::Kernel1WriteCmd), (std::vector<std::uint32_t>{0x8000, 0x20000}));
    EXPECT_EQ(addresses(Request::Kernel1Read), (std::vector<std::uint32_t>{0x8000, 0x8200, 0x20000}));
}

TEST_P(ReplyShapes, ReadBackTakesEveryWellFormedReply) {
    const ReplyCase& c = GetParam();
    setup.readLead = c.readLead;
    setup.readTail = c.readTail;
    if (c.trailingByte >= 0)
        controller.addFault({.on = Request::Kernel1Read, .kind = FaultKind::TrailingByte, .value = c.trailingByte});
    params["ExecFlashCheck"] = "1";
    const EndSnapshot end = run(kernelImage, bVect(1300, c.fill));
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_EQ(count(Request::Kernel1Read), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyShapes, ::testing::ValuesIn(replyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mode1Mends, KernelThatDoesNotFitAbove16BitInitRamIsRefusedBeforeAnythingIsSent) {
    params["InitRam"] = "0xFF00";
    kernelImage = patternImage(257, 0, 0);
    const EndSnapshot end = run(kernelImage, patternImage(100, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
    EXPECT_EQ(count(Request::Boot1Connect), 0);

    kernelImage = patternImage(256, 0, 0); // exactly to the end of the 64 KiB
    EXPECT_EQ(run(kernelImage, patternImage(100, 0, 0)).state, DwlState::Finished);
    EXPECT_EQ(controller.mode1State().bootRom().ram(0xFF00, 256), kernelImage);
}

TEST_F(Mode1Mends, ProgressNeverPassesAThousand) {
    // Under 2000 bytes the divisors are 1: a byte count or 512 per block read back.
    setRanges({{{0x8000, 0x8400}, {0, 0}, {0, 0}}});
    params["ExecFlashCheck"] = "1";
    kernelImage = patternImage(300, 0, 0);
    const auto highest = watchProgress(clock);
    const EndSnapshot end = run(kernelImage, patternImage(1000, 0, 0));
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_EQ(end.progress, 1000);
    EndSnapshot uploadEnd;
    ASSERT_TRUE(upload(uploadEnd));
    EXPECT_EQ(uploadEnd.progress, 1000);
    EXPECT_EQ(highest->load(), 1000);
}
