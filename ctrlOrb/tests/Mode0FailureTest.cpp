/*
 * Makes mode 0 downloads go wrong in one chosen way each and checks how they end. Tests inject a
 * fault into the simulated controller, change its setup or hook the clock to request termination,
 * then run a download and compare its end state and text. The tables probe both sides of each
 * step's time-out, replies that arrive in pieces and a port that disappears. The last group gives
 * the engine sizes and addresses that it must refuse before it sends anything harmful to the step
 * concerned, along with the nearest values that still work.
 */
#include "LostPort.h"
#include "Mode0Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::FaultKind;
using sim::Request;

namespace {

struct FaultCase {
    const char* name;
    sim::Fault fault;
    const char* result;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The download used with this table has a 6000-byte kernel, sent as 4095 + 1905, and a 1000-byte
// image in 8 chunks. That is why a second synchronisation, a second RAM block and a third write
// exist to be hit. The text follows the step and the kind of failure: a write reply 6000 ms late
// counts as no response, while two bytes followed by a long pause count as a bad one.
const FaultCase faultCases[] = {
    {"NoSyncAnswer", {.on = Request::BootSync, .kind = FaultKind::Drop, .nth = 2}, "STR_MSG_NO_BIROM_RESPONSE"},
    {"NakOnBlock", {.on = Request::BootBlock, .kind = FaultKind::Nak, .nth = 2, .times = 1},
     "STR_MSG_BIROM_DOWNLOAD_ERROR"},
    {"SilentKernel", {.on = Request::Kernel, .kind = FaultKind::Drop}, "STR_MSG_NO_KERNEL_RESPONSE"},
    {"WrongReplyChecksum", {.on = Request::KernelWrite, .kind = FaultKind::WrongChecksum, .nth = 3},
     "STR_MSG_BAD_KERNEL_RESPONSE 2!"},
    {"WrongEcho", {.on = Request::KernelInfo, .kind = FaultKind::WrongEcho}, "STR_MSG_BAD_KERNEL_RESPONSE 2!"},
    {"ShortKernelReply", {.on = Request::KernelInfo, .kind = FaultKind::Split, .ms = 60000, .index = 2},
     "STR_MSG_BAD_KERNEL_RESPONSE 1!"},
    {"LateWriteReply", {.on = Request::KernelWrite, .kind = FaultKind::Delay, .nth = 2, .ms = 6000},
     "STR_MSG_NO_KERNEL_RESPONSE"},
    {"EraseRefused", {.on = Request::KernelErase, .kind = FaultKind::Refuse}, "STR_MSG_CANNOT_ERASE_CHIP"},
    {"WriteRefused", {.on = Request::KernelWrite, .kind = FaultKind::Refuse, .nth = 3, .times = 1},
     "STR_MSG_CANNOT_PROGRAM_CHIP"},
};

// Each step waits for its own time-out: a reply just inside it is taken, one just beyond fails.
struct TimeOutCase {
    const char* name;
    sim::Fault fault;
    // How long the simulated erase takes; it varies the erase step without a fault on the line.
    int eraseMs;
    const char* result; // nullptr: the download succeeds
};

void PrintTo(const TimeOutCase& c, std::ostream* os) { *os << c.name; }

// A delay of 0 ms changes nothing, so rows about the erase time can share the table with rows that
// need a fault.
const sim::Fault noFault{.on = Request::Any, .kind = FaultKind::Delay, .ms = 0};

// The limits are 1000 ms for a synchronisation, 10000 ms for a RAM block and 20000 ms for the
// erase. The pairs lie closely around them, such as 950 and 1050.
const TimeOutCase timeOutCases[] = {
    {"SyncWithinASecond", {.on = Request::BootSync, .kind = FaultKind::Delay, .ms = 950}, 0, nullptr},
    {"SyncBeyondASecond", {.on = Request::BootSync, .kind = FaultKind::Delay, .ms = 1050}, 0,
     "STR_MSG_NO_BIROM_RESPONSE"},
    {"BlockWithinTenSeconds", {.on = Request::BootBlock, .kind = FaultKind::Delay, .ms = 9500}, 0, nullptr},
    {"BlockBeyondTenSeconds", {.on = Request::BootBlock, .kind = FaultKind::Delay, .ms = 10100}, 0,
     "STR_MSG_BIROM_DOWNLOAD_ERROR"},
    {"EraseWithinItsOwnTimeOut", noFault, 19000, nullptr},
    {"EraseBeyondItsOwnTimeOut", noFault, 20100, "STR_MSG_NO_KERNEL_RESPONSE"},
};

// A reply that reaches the engine in two parts, the first one byte short of the
// step's minimum length: each step waits for the rest up to its own time-out
// (information and write "GeneralTimeOut" 5000, erase "EraseChipTimeout" 20000).
struct SplitCase {
    const char* name;
    Request on;
    // An information or write reply needs 4 bytes, so 3 come first; an erase reply needs 5, so 4
    // come first.
    int head;  // bytes that come at once: the minimum length less one
    int pauseMs;
    int timeoutMs;
    const char* result; // nullptr: the download succeeds
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// The pauses lie 100 ms on either side of the limit. When the rest comes too late the error is "
// 1!" and not the no-response text, because some bytes did arrive.
const SplitCase splitCases[] = {
    {"InfoRestWithinItsTimeOut", Request::KernelInfo, 3, 4900, 5000, nullptr},
    {"InfoRestBeyondItsTimeOut", Request::KernelInfo, 3, 5100, 5000, "STR_MSG_BAD_KERNEL_RESPONSE 1!"},
    {"EraseRestWithinItsTimeOut", Request::KernelErase, 4, 19900, 20000, nullptr},
    {"EraseRestBeyondItsTimeOut", Request::KernelErase, 4, 20100, 20000, "STR_MSG_BAD_KERNEL_RESPONSE 1!"},
    {"WriteRestWithinItsTimeOut", Request::KernelWrite, 3, 4900, 5000, nullptr},
    {"WriteRestBeyondItsTimeOut", Request::KernelWrite, 3, 5100, 5000, "STR_MSG_BAD_KERNEL_RESPONSE 1!"},
};

// The port vanishes as the step's request arrives (the adapter pulled).
const FaultCase lostCases[] = {
    {"Sync", {.on = Request::BootSync, .kind = FaultKind::Vanish, .nth = 2}, "STR_MSG_NO_BIROM_RESPONSE"},
    {"KernelBlock", {.on = Request::BootBlock, .kind = FaultKind::Vanish}, "STR_MSG_BIROM_DOWNLOAD_ERROR"},
    // The kernel's rate cannot be set on a port that is gone; its first command tells.
    {"StartOfTheKernel", {.on = Request::BootStart, .kind = FaultKind::Vanish}, "STR_MSG_NO_KERNEL_RESPONSE"},
    {"Erase", {.on = Request::KernelErase, .kind = FaultKind::Vanish}, "STR_MSG_NO_KERNEL_RESPONSE"},
    {"ProgramWrite", {.on = Request::KernelWrite, .kind = FaultKind::Vanish, .nth = 3}, "STR_MSG_NO_KERNEL_RESPONSE"},
};

class Mode0Faults : public Mode0Fixture, public ::testing::WithParamInterface<FaultCase> {};
// Takes the same parameter type as Mode0Faults but is a class of its own, since each instantiation
// runs every TEST_P of its fixture and the two tables expect different endings.
class Mode0LostPort : public Mode0Fixture, public ::testing::WithParamInterface<FaultCase> {};
class Mode0SplitReplies : public Mode0Fixture, public ::testing::WithParamInterface<SplitCase> {};
class Mode0TimeOuts : public Mode0Fixture, public ::testing::WithParamInterface<TimeOutCase> {};
class Mode0Abort : public Mode0Fixture {};
class Mode0Mends : public Mode0Fixture {};

} // namespace

TEST_P(Mode0Faults, EndsFailedWithTheStepsMessage) {
    const FaultCase& c = GetParam();
    controller.addFault(c.fault);
    // Large enough to reach every fault in the table; a smaller kernel would fit in one RAM block,
    // and a fault on the second would never fire.
    const EndSnapshot end = download(patternImage(6000, 0, 0), patternImage(1000, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_FALSE(end.registered);
    EXPECT_EQ(end.result, c.result);
    // The phase begins with "Finished: " after a failure too, so that word alone does not mean
    // success.
    EXPECT_EQ(end.phase, KELMO::Str("Finished: ") + c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode0Faults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing more comes over a port that went away: the step fails as it learns so,
// without waiting out its time-out.
TEST_P(Mode0LostPort, EndsAtOnceNamingThePortAndTheReason) {
    const FaultCase& c = GetParam();
    controller.addFault(c.fault);
    const EndSnapshot end = download(patternImage(6000, 0, 0), patternImage(1000, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    expectToldLost(end, c.result, "COM5: the port was lost: No such device", readLog());
    // Allows less than 100 ms of virtual time after the last port event, far below the shortest
    // step time-out of 1000 ms.
    expectEndedAtOnce(controller, clock.nowMs());
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode0LostPort, ::testing::ValuesIn(lostCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Mode0TimeOuts, EachStepWaitsForItsOwn) {
    const TimeOutCase& c = GetParam();
    controller.addFault(c.fault);
    // Must be set before the download, which runs the controller with this setup.
    setup.eraseMs = c.eraseMs;
    const EndSnapshot end = download(patternImage(100, 0, 0), patternImage(1000, 0, 0));
    if (c.result) {
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.result, c.result);
    } else {
        EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode0TimeOuts, ::testing::ValuesIn(timeOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Mode0SplitReplies, EachStepWaitsForItsWholeReplyUntilItsOwnTimeOut) {
    const SplitCase& c = GetParam();
    // The write fault is placed on the second of 8 chunks, so there is a later write to measure
    // against.
    const int nth = c.on == Request::KernelWrite ? 2 : 1; // a write in the middle of the run
    controller.addFault({.on = c.on, .kind = FaultKind::Split, .nth = nth, .times = 1, .ms = c.pauseMs, .index = c.head});
    const EndSnapshot end = download(oneByteKernel, patternImage(1000, 0, 0));
    if (c.result) {
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.result, c.result);
        return;
    }
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    // The step went on as soon as the whole reply was in, not at the end of its time-out.
    const auto exchanges = controller.exchanges();
    int seen = 0;
    for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
        // The short circuit matters: seen goes up for requests of the wanted kind alone, so this
        // stops at the very request whose reply was split.
        if (exchanges[i].request != c.on || ++seen != nth) continue;
        // For the write case the rest comes after 4900 ms and the next request must follow before
        // 5000 ms. Waiting out the time-out would fail here.
        EXPECT_LT(exchanges[i + 1].timeMs - exchanges[i].timeMs, c.timeoutMs);
        return;
    }
    // Reached when the split request was the last one or never came; without this the timing check
    // would be skipped silently.
    ADD_FAILURE() << "no request after the split one";
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode0SplitReplies, ::testing::ValuesIn(splitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the parameterised fixture as a plain one, so the body must not call GetParam. The 3000 ms
// delay is below the general time-out of 5000 ms.
TEST_F(Mode0Faults, LateReplyWithinTheTimeOutIsTaken) {
    controller.addFault({.on = Request::KernelWrite, .kind = FaultKind::Delay, .nth = 2, .ms = 3000});
    const bVect image = patternImage(1000, 0, 0);
    EXPECT_EQ(download(oneByteKernel, image).state, DwlState::Finished);
    EXPECT_EQ(controller.flash().block(0), expectedBlocks(image)[0]);
}

TEST_F(Mode0Faults, NoReplyToTheStartFrameIsNotJudged) {
    controller.addFault({.on = Request::BootStart, .kind = FaultKind::Drop});
    // The kernel's later answers show whether the start worked, so a lost reply to the start frame
    // does not end the run.
    EXPECT_EQ(download(patternImage(100, 0, 0), patternImage(100, 0, 0)).state, DwlState::Finished);
}

TEST_F(Mode0Abort, DuringTheKernelLoad) {
    clock.onSleep = [this] {
        // The kernel would need three RAM blocks; the request comes as soon as the first has been
        // recorded.
        if (controller.ramBlocks().size() >= 1) requestDwlTermination();
    };
    const EndSnapshot end = download(patternImage(10000, 0, 0), patternImage(1000, 0, 0));
    EXPECT_EQ(end.state, DwlState::Aborted);
    // The result text ends in a space, and the phase uses a different wording; the two are
    // compared separately.
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    EXPECT_EQ(controller.ramBlocks().size(), 1u);
    // The request is tested before the synchronisation frame of each block.
    EXPECT_EQ(count(Request::BootSync), 1);
    EXPECT_EQ(count(Request::BootStart), 0);
}

TEST_F(Mode0Abort, AtAChosenFlashChunk) {
    clock.onSleep = [this] {
        if (controller.flash().writes().size() >= 5) requestDwlTermination();
    };
    const EndSnapshot end = download(oneByteKernel, patternImage(4000, 0, 0), DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    // 4000 bytes would take 32 chunks. Exactly 5 show that the request is honoured before the next
    // write and that the fifth is not lost.
    EXPECT_EQ(controller.flash().writes().size(), 5u);
}

TEST_F(Mode0Mends, FrameSizeOfTwelveOrLessIsAMalformedReply) {
    // A write carries the frame size less 12 data bytes: 12 leaves none, so the image would never
    // advance, and 5 or 0 would give a negative count.
    for (std::uint8_t f : {12, 5, 0}) {
        setup.frameSize = f;
        const EndSnapshot end = download(oneByteKernel, patternImage(500, 0, 0));
        // Converted to int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(end.state, DwlState::Failed) << int(f);
        EXPECT_EQ(end.result, "STR_MSG_BAD_KERNEL_RESPONSE 3!");
        EXPECT_EQ(count(Request::KernelWrite), 0);
    }
    setup.frameSize = 13; // one data byte a write still works
    const bVect image = patternImage(40, 0, 0);
    EXPECT_EQ(download(oneByteKernel, image).state, DwlState::Finished);
    EXPECT_EQ(controller.flash().writes().size(), 40u);
}

TEST_F(Mode0Mends, ImageLargerThanTheBlocksIsRefusedBeforeAnyWrite) {
    setBlocks({{0, 0x100}, {0x200, 0x100}});
    // The blocks hold 0x100 + 0x100 = 0x200 bytes, so this image is one byte too long.
    bVect image = patternImage(0x201, 0, 0);
    const EndSnapshot end = download(oneByteKernel, image);
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
    EXPECT_EQ(count(Request::KernelErase), 0);
    EXPECT_EQ(count(Request::KernelWrite), 0);

    // Erased bytes beyond the blocks lose nothing: the download goes on and ends normally.
    image.resize(0x200);
    image.resize(0x280, 0xFF);
    const EndSnapshot padded = download(oneByteKernel, image);
    EXPECT_EQ(padded.state, DwlState::Finished);
    EXPECT_EQ(controller.flash().block(1), bVect(image.begin() + 0x100, image.begin() + 0x200));
    EXPECT_EQ(dwlPhaseText.get(), "Finished: STR_MSG_DOWNLOAD_OK");
}

TEST_F(Mode0Mends, BlockBeyondTwentyFourAddressBitsIsRefusedBeforeAnyEraseOrWrite) {
    struct Case {
        const char* name;
        std::uint32_t from, length;
    };
    // Block 1 of each case, after a block of 0x100 bytes at the base (0x080000).
    const Case cases[] = {
        {"StartsPastTheAddressSpace", 0xF80000, 0x100},
        {"EndsPastTheAddressSpace", 0xF7FF00, 0x200},
        // Its end wraps past 32 bits: the block was passed over, its bytes never written.
        {"EndsPastThirtyTwoBits", 0xFFF7FF00, 0x200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBlocks({{0, 0x100}});
        // Adds block 1 through the parameters, after setBlocks was given block 0 alone.
        params["FlashBlocks"] = "2";
        params["From1"] = KELMO::Str(c.from);
        params["Length1"] = KELMO::Str(c.length);
        // 0x100 bytes fill block 0 and the other 0x80 need block 1, so the bad block is really
        // addressed.
        const EndSnapshot end = download(oneByteKernel, patternImage(0x180, 0, 0));
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
        EXPECT_EQ(count(Request::KernelErase), 0);
        EXPECT_EQ(count(Request::KernelWrite), 0);
    }
    // An image that ends before such a block never addresses it.
    const EndSnapshot fits = download(oneByteKernel, patternImage(0x100, 0, 0));
    EXPECT_EQ(fits.state, DwlState::Finished) << fits.result;
}

TEST_F(Mode0Mends, KernelBeyondTheBootRomAddressSpaceIsRefusedBeforeSending) {
    params["InitRam"] = "0xF000";
    // 0xF000 + 0x1001 puts the last byte at 0x10000, one past the 16-bit range.
    const EndSnapshot end = download(patternImage(0x1001, 0, 0), patternImage(10, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
    EXPECT_TRUE(controller.exchanges().empty() || count(Request::BootSync) == 0);
    EXPECT_TRUE(controller.ramBlocks().empty());

    // Up to the last address fits.
    const bVect kernel = patternImage(0x1000, 0, 0);
    EXPECT_EQ(download(kernel, patternImage(10, 0, 0)).state, DwlState::Finished);
    EXPECT_EQ(controller.ram(0xF000, 0x1000), kernel);
}
