/*
 * Makes single steps of a mode 1 run fail, answer late or lose the port, and aborts runs midway,
 * then checks where the run ended and with which texts. A fault added to the simulated controller
 * before the run names a request and, with nth and times, which occurrences of it are hit. The
 * number of requests sent shows whether a step was retried and whether a later one began. Two
 * tables cover the failures that end a run and the lost port; the other tests cover recovery,
 * timing and aborts.
 */
#include "LostPort.h"
#include "Mode1Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Fault;
using sim::FaultKind;
using sim::Request;

namespace {

const char* const cableHint = "STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN";
// Has to stay above stageCases: both are built at program start in the order they stand here, and
// the table copies this string.
const std::string noConnection = std::string("STR_MSG_COMMUNICATION_NOT_ESTABILISHED: ") + cableHint;

// One fault and the outcome it must lead to. counted is the failing request itself where its tries
// matter, or a later one that must not go out, with sent 0. notBlank fills the flash with 0x00 so
// that an erase is needed; check turns the flash check on.
struct StageCase {
    const char* name;
    Fault fault;
    const char* result;
    std::string detail;
    Request counted;
    int sent; // how often that request went out
    bool notBlank = false;
    bool check = false;
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

// Where a step is retried, sent also includes the occurrence that went well before: the second
// kernel block refused gives 1 + 21 = 22, the second data frame 1 + 11 = 12. The erase and the
// flash reads are not retried. The stuck cell in block two is reported only after all three reads,
// because the comparison follows the whole read-back.
const StageCase stageCases[] = {
    {"ConnectionSilent", {.on = Request::Boot1Connect, .kind = FaultKind::Drop}, "STR_MSG_CONNECTION_ERROR",
     noConnection, Request::Boot1Connect, 21},
    {"CalibrateOffRefused", {.on = Request::Boot1Calibrate, .kind = FaultKind::Nak}, "STR_MSG_CALIBRATE_OFF_ERROR",
     cableHint, Request::Boot1Calibrate, 31},
    {"FlashSecuritySilent", {.on = Request::Boot1Security, .kind = FaultKind::Drop},
     "STR_MSG_CHECK_FLASH_SECURITY_ERROR", cableHint, Request::Boot1Security, 21},
    {"SecondKernelBlockRefused", {.on = Request::Boot1Block, .kind = FaultKind::Nak, .nth = 2},
     "STR_MSG_DOWNLOAD_KERNEL_ERROR", "", Request::Boot1Block, 22},
    {"JumpSilent", {.on = Request::Boot1Jump, .kind = FaultKind::Drop}, "STR_MSG_JUMP_TO_RUN_ERROR", "",
     Request::Kernel1Handshake, 0},
    {"HandshakeSilent", {.on = Request::Kernel1Handshake, .kind = FaultKind::Drop},
     "STR_MSG_DOWNLOAD_PROGRAM_HANDSHAKE_ERROR", "", Request::Kernel1Blank, 0},
    {"EraseRefused", {.on = Request::Kernel1Erase, .kind = FaultKind::Refuse}, "STR_MSG_ERASE_ERROR", "",
     Request::Kernel1Erase, 1, true},
    {"EraseBeyond30Seconds", {.on = Request::Kernel1Erase, .kind = FaultKind::Delay, .ms = 30100},
     "STR_MSG_ERASE_ERROR", "", Request::Kernel1Erase, 1, true},
    {"NotBlankAfterErase", {.on = Request::Kernel1Blank, .kind = FaultKind::NotBlank},
     "STR_MSG_BLANK_CHECK_CONTROL_ERROR_AFTER_ERASE", "", Request::Kernel1Blank, 2},
    {"WriteCommandNeverAcknowledged", {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Drop},
     "STR_MSG_WRITE_CMD_ERROR", "", Request::Kernel1WriteCmd, 11},
    {"DataFrameRefused", {.on = Request::Kernel1Data, .kind = FaultKind::Refuse, .nth = 2},
     "STR_MSG_WRITE_BLOCK_ERROR", "", Request::Kernel1Data, 12},
    {"ReadWithoutClosingOne", {.on = Request::Kernel1Read, .kind = FaultKind::NoClosing, .nth = 2},
     "STR_MSG_READ_BLOCK_ERROR!", "", Request::Kernel1Read, 2, false, true},
    {"CorruptedRead", {.on = Request::Kernel1Read, .kind = FaultKind::Corrupt, .nth = 3, .index = 100},
     "STR_MSG_READ_BLOCK_ERROR: CRC Error!", "", Request::Kernel1Read, 3, false, true},
    {"CellThatDoesNotTakeItsWrite",
     {.on = Request::Kernel1Data, .kind = FaultKind::StuckByte, .nth = 2, .times = 1, .index = 3},
     "STR_MSG_PROGRAM_AND_FLASH_ARE_DIFFERENT", "", Request::Kernel1Read, 3, false, true},
};

// The port vanishes as the step's request arrives (the adapter pulled).
struct LostCase {
    const char* name;
    Fault vanishAt;
    const char* failure;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

// nth = 2 lets the first kernel block, write command or read pass, so the port goes in the middle
// of the step.
const LostCase lostCases[] = {
    {"Connection", {.on = Request::Boot1Connect, .kind = FaultKind::Vanish}, "STR_MSG_CONNECTION_ERROR"},
    {"KernelBlock", {.on = Request::Boot1Block, .kind = FaultKind::Vanish, .nth = 2}, "STR_MSG_DOWNLOAD_KERNEL_ERROR"},
    {"Handshake", {.on = Request::Kernel1Handshake, .kind = FaultKind::Vanish},
     "STR_MSG_DOWNLOAD_PROGRAM_HANDSHAKE_ERROR"},
    {"WriteCommand", {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Vanish, .nth = 2}, "STR_MSG_WRITE_CMD_ERROR"},
    {"DataFrame", {.on = Request::Kernel1Data, .kind = FaultKind::Vanish}, "STR_MSG_WRITE_BLOCK_ERROR"},
    {"FlashCheck", {.on = Request::Kernel1Read, .kind = FaultKind::Vanish, .nth = 2}, "STR_MSG_READ_BLOCK_ERROR!"},
};

class Mode1Stages : public Mode1Fixture, public ::testing::WithParamInterface<StageCase> {};
class Mode1LostPort : public Mode1Fixture, public ::testing::WithParamInterface<LostCase> {};
class Mode1Faults : public Mode1Fixture {};

} // namespace

TEST_P(Mode1Stages, EachFailureEndsTheRunWithItsTexts) {
    const StageCase& c = GetParam();
    // On blank flash the erase request would not be sent and its fault would not strike.
    if (c.notBlank) setup.flashFill = 0x00;
    params["ExecFlashCheck"] = c.check ? "1" : "0";
    controller.addFault(c.fault);
    // 1500 bytes are three blocks, at 0x8000, 0x8200 and 0x20000, so a fault set on the second or
    // third occurrence finds one.
    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_FALSE(end.registered);
    EXPECT_EQ(end.result, c.result);
    EXPECT_EQ(end.phase, KELMO::Str("Finished: ") + c.result);
    EXPECT_EQ(end.detail, c.detail);
    EXPECT_EQ(count(c.counted), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode1Stages, ::testing::ValuesIn(stageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing more comes over a port that went away: the step fails as it learns so,
// without waiting out its time-out or trying again.
TEST_P(Mode1LostPort, EndsAtOnceNamingThePortAndTheReason) {
    const LostCase& c = GetParam();
    // Only FlashCheck depends on this; the other cases end before any read.
    params["ExecFlashCheck"] = "1";
    controller.addFault(c.vanishAt);
    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0));
    EXPECT_EQ(end.state, DwlState::Failed);
    expectToldLost(end, c.failure, "COM5: the port was lost: No such device", readLog());
    expectEndedAtOnce(controller, clock.nowMs());
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode1LostPort, ::testing::ValuesIn(lostCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mode1Faults, FirstBlankCheckNotBlankOrSilentStartsTheErase) {
    for (const FaultKind kind : {FaultKind::NotBlank, FaultKind::Drop}) {
        controller.clearFaults();
        // With times = 1 the check after the erase gets its true answer. A NotBlank that stayed
        // would end the run, as NotBlankAfterErase shows.
        controller.addFault({.on = Request::Kernel1Blank, .kind = kind, .nth = 1, .times = 1});
        const bVect image = patternImage(700, 0, 0);
        // Requests add up over both rounds in the same controller, so only the difference belongs
        // to this run.
        const int before = count(Request::Kernel1Blank);
        const EndSnapshot end = run(kernelImage, image);
        EXPECT_EQ(end.state, DwlState::Finished) << end.result;
        EXPECT_EQ(count(Request::Kernel1Blank) - before, 2);
        const auto flash = controller.mode1State().flash();
        EXPECT_EQ(flash.erases(), 1);
        EXPECT_EQ(flash.read(0x8000, 700), image);
    }
}

TEST_F(Mode1Faults, LostAcknowledgementIsWrittenAgainWithTheSameData) {
    controller.addFault({.on = Request::Kernel1Data, .kind = FaultKind::Drop, .nth = 2, .times = 1});
    params["ExecFlashCheck"] = "1";
    const bVect image = patternImage(1500, 0, 0);
    const EndSnapshot end = run(kernelImage, image);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    // The retry repeats the write command and not just the data frame, hence 0x8200 twice.
    EXPECT_EQ(addresses(Request::Kernel1WriteCmd), (std::vector<std::uint32_t>{0x8000, 0x8200, 0x8200, 0x20000}));
    EXPECT_EQ(controller.mode1State().flash().read(0x20000, 1500 - 1024), bVect(image.begin() + 1024, image.end()));
}

// The delays stay under their limits: 450 ms where the connection request is repeated after 500,
// 29500 ms for the erase against 30 seconds, 2800 ms for the read against a GeneralTimeOut of
// 3000. One connection request and three data frames for three blocks show that neither was sent
// twice.
TEST_F(Mode1Faults, LateRepliesWithinTheirTimeOutsAreTaken) {
    setup.flashFill = 0x00;
    setup.eraseMs = 29500;
    params["GeneralTimeOut"] = "3000";
    params["ExecFlashCheck"] = "1";
    controller.addFault({.on = Request::Boot1Connect, .kind = FaultKind::Delay, .nth = 1, .times = 1, .ms = 450});
    controller.addFault({.on = Request::Kernel1Data, .kind = FaultKind::Delay, .nth = 2, .times = 1, .ms = 400});
    controller.addFault({.on = Request::Kernel1Read, .kind = FaultKind::Delay, .nth = 1, .times = 1, .ms = 2800});
    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0));
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_EQ(count(Request::Boot1Connect), 1);
    EXPECT_EQ(count(Request::Kernel1Data), 3);
}

// The handshake is repeated while the kernel is not up, and its late replies must not pass for
// answers to the next request. The flash starts at 0x00 to show that: a reply mistaken for a good
// blank check would skip the erase, and programming NOR flash cannot turn a 0 bit back into 1.
TEST_F(Mode1Faults, KernelThatStartsLateAnswersEveryHandshakeItGot) {
    setup.flashFill = 0x00;
    controller.addFault({.on = Request::Boot1Jump, .kind = FaultKind::LateStart, .ms = 300});
    const bVect image = patternImage(1500, 0, 0);
    EXPECT_EQ(run(kernelImage, image).state, DwlState::Finished);
    EXPECT_GE(count(Request::Kernel1Handshake), 5);
    EXPECT_EQ(controller.mode1State().flash().read(0x8000, 1024), bVect(image.begin(), image.begin() + 1024));
}

TEST_F(Mode1Faults, SilentBootRomGetsTwentyOneConnectionRequestsHalfASecondApart) {
    controller.addFault({.on = Request::Boot1Connect, .kind = FaultKind::Drop});
    run(kernelImage, patternImage(100, 0, 0));
    std::vector<std::int64_t> times;
    for (const auto& e : controller.exchanges())
        if (e.request == Request::Boot1Connect) times.push_back(e.timeMs);
    ASSERT_EQ(times.size(), 21u);
    // Every one of them left its wrong-reply trace.
    const KELMO::Str log = readLog();
    std::size_t traces = 0;
    for (std::size_t at = log.find("Received wrong bytes "); at != std::string::npos;
         at = log.find("Received wrong bytes ", at + 1))
        ++traces;
    EXPECT_EQ(traces, 21u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 500) << i;
        EXPECT_LE(times[i] - times[i - 1], 520) << i;
    }
}

TEST_F(Mode1Faults, UploadHandshakeErrorIsNotTranslatedAndWritesNoFile) {
    controller.addFault({.on = Request::Kernel1Handshake, .kind = FaultKind::Drop});
    EndSnapshot end;
    const auto uploaded = upload(end, false);
    EXPECT_EQ(end.state, DwlState::Failed);
    // An upload reports this plain text, where a download gives
    // STR_MSG_DOWNLOAD_PROGRAM_HANDSHAKE_ERROR for the same silence.
    EXPECT_EQ(end.result, "Download program handshake error!");
    EXPECT_FALSE(uploaded);
}

TEST_F(Mode1Faults, AbortDuringTheKernelLoad) {
    // Runs inside the clock's sleepMs, so the abort is asked for at a sleep after the first kernel
    // block went out, however the threads are scheduled. It can fire again on later sleeps until
    // the run ends.
    clock.onSleep = [this] {
        if (count(Request::Boot1Block) >= 1) requestDwlTermination();
    };
    const EndSnapshot end = run(kernelImage, patternImage(1500, 0, 0));
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    EXPECT_EQ(count(Request::Boot1Block), 1);
    EXPECT_EQ(count(Request::Boot1Jump), 0);
}

TEST_F(Mode1Faults, AbortDuringProgramming) {
    clock.onSleep = [this] {
        if (count(Request::Kernel1Data) >= 2) requestDwlTermination();
    };
    // Five blocks are due, but the abort is asked for once the second data frame is out. That
    // block is still finished: two writes for two write commands, and no third command.
    const EndSnapshot end = run(kernelImage, patternImage(5 * 512, 0, 0), DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    EXPECT_EQ(controller.mode1State().flash().writes().size(), 2u);
    EXPECT_EQ(count(Request::Kernel1WriteCmd), 2);
}
