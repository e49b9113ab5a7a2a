#include "LostPort.h"
#include "Mode2Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

bVect image(std::size_t size, unsigned seed) {
    bVect bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * seed + i / 253);
    return bytes;
}

class Mode2DownloadTest : public Mode2Fixture {};

} // namespace

TEST_F(Mode2DownloadTest, PagesThenApplicationThenTheRestartedControllersReport) {
    const bVect pages = image(3000, 7);
    const bVect program = image(5000, 13);
    const EndSnapshot end = download(pages, program);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "STR_MSG_PROGRAMMATION_END");
    EXPECT_EQ(end.progress, 1000);
    EXPECT_EQ(dwlRetryCount.load(), 1);
    EXPECT_TRUE(end.succeeded);

    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 2u);
    EXPECT_EQ(record.transfers[0].file, sim::ShellFile::Pages);
    EXPECT_EQ(record.transfers[0].blocks, (std::vector<std::size_t>{1024, 1024, 952}));
    EXPECT_EQ(record.transfers[1].file, sim::ShellFile::Program);
    EXPECT_EQ(record.kept.at(sim::ShellFile::Pages), pages);
    EXPECT_EQ(record.kept.at(sim::ShellFile::Program), program);
    EXPECT_EQ(record.commands, (std::vector<std::string>{"zavi", "program", "type 1:\\info.txt"}));
    EXPECT_EQ(record.restarts, 1);
    // The report was read from the controller that came back, and the run ended with the port closed.
    EXPECT_GT(writeTime("type 1:"), writeTime("program"));
    EXPECT_EQ(controller.events().back().event.kind, platform::PortEvent::Kind::Close);
    EXPECT_LE(highestProgress.load(), 1000);
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("START WRITE ZAVI pages size kb 2, byte 3000"), std::string::npos);
    EXPECT_NE(log.find("START WRITE PROGRAM size kb 4, byte 5000"), std::string::npos);
    // The port went away as the controller restarted, after the run had let it go: no loss.
    EXPECT_EQ(log.find("the port was lost"), std::string::npos) << log;
}

TEST_F(Mode2DownloadTest, PagesTakingThreeAttemptsLeaveTheApplicationOne) {
    setup.pagesStatus = {"F", "F", "P"};
    setup.programStatus = {"C"};
    const EndSnapshot end = download(image(100, 3), image(200, 5));
    EXPECT_EQ(end.state, DwlState::Finished);
    // The application's own failure, without an elapsed-time line.
    EXPECT_EQ(end.result, "CRC Error");
    EXPECT_EQ(end.phase, "Finished: CRC Error");
    EXPECT_EQ(end.progress, 0);
    EXPECT_FALSE(end.succeeded);
    EXPECT_EQ(dwlRetryCount.load(), 4);
    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 4u);
    EXPECT_EQ(record.transfers[3].file, sim::ShellFile::Program);
    EXPECT_EQ(record.transfers[3].attempt, 1);
    EXPECT_EQ(record.restarts, 0);
}

TEST_F(Mode2DownloadTest, PagesFailingThreeTimesEndTheRunBeforeTheApplication) {
    setup.pagesStatus = {"W"};
    const EndSnapshot end = download(image(100, 3), image(200, 5));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result, "STR_BAD_PASSWORD");
    EXPECT_EQ(end.phase, "Finished: STR_BAD_PASSWORD (ZAVI Pages)");
    EXPECT_FALSE(end.succeeded);
    EXPECT_EQ(controller.shellRecord().transfers.size(), 3u);
    const KELMO::Str log = readLog();
    for (const char* line : {"STR_BAD_PASSWORD - Retry #1", "STR_BAD_PASSWORD - Retry #2", "STR_BAD_PASSWORD - Retry #3"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("Try Download Program"), std::string::npos);
}

TEST_F(Mode2DownloadTest, WithoutPagesOnlyTheApplicationGoesAndFailsWithoutTheirName) {
    setup.programStatus = {"V"};
    const EndSnapshot end = download({}, image(200, 5));
    EXPECT_EQ(end.result, "STR_BAD_VENDOR");
    EXPECT_EQ(end.phase, "Finished: STR_BAD_VENDOR");
    EXPECT_FALSE(end.succeeded);
    EXPECT_EQ(controller.shellRecord().transfers.size(), 3u);
    EXPECT_EQ(controller.shellRecord().commands.front(), "program");
}

// A file the shell answers with "Flash OK" was not taken: "OK" in the result is no success.
TEST_F(Mode2DownloadTest, FlashOkStatusIsAFailedFile) {
    setup.programStatus = {"O"};
    const EndSnapshot end = download({}, image(200, 5));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result, "STR_FLASH_OK");
    EXPECT_FALSE(end.succeeded);
}

TEST_F(Mode2DownloadTest, PagesOperationSucceedsWithThePagesAndWithoutThemSendsNothing) {
    const bVect pages = image(1500, 7);
    EndSnapshot end = download(pages, image(200, 5), DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result.rfind("STR_MSG_DOWNLOAD_OK (ZAVI Pages)\nElapsed Time: ", 0), 0u) << end.result;
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(controller.shellRecord().kept.at(sim::ShellFile::Pages), pages);

    end = download({}, image(200, 5), DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_FALSE(end.succeeded);
    EXPECT_TRUE(controller.shellRecord().transfers.empty());
}

TEST_F(Mode2DownloadTest, SilentShellEndsInAConnectionErrorAfterItsWaits) {
    setup.faults = {{sim::ShellFaultKind::Silent}};
    const EndSnapshot end = download({}, image(2000, 5));
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_CONNECTION_ERROR");
    EXPECT_EQ(end.phase, "Finished: STR_MSG_CONNECTION_ERROR");
    EXPECT_EQ(dwlRetryCount.load(), 1);
    // Four breaks, the command and nothing after it; the break before the error
    // comes 3 s, 100 ms, 13 s and one status pass after the command.
    std::vector<std::int64_t> breaks;
    std::string lastWrite;
    for (const auto& e : controller.events()) {
        if (e.event.kind == platform::PortEvent::Kind::Break) breaks.push_back(e.event.timeMs);
        if (e.event.kind == platform::PortEvent::Kind::Write) lastWrite.assign(e.event.bytes.begin(), e.event.bytes.end());
    }
    EXPECT_EQ(lastWrite, "program\r\n");
    ASSERT_EQ(breaks.size(), 5u);
    const std::int64_t command = writeTime("program");
    EXPECT_EQ(command - breaks[0], 1000);
    EXPECT_EQ(breaks.back() - command, 3000 + 100 + 13000 + 500);
}

TEST_F(Mode2DownloadTest, AbortDuringTheThirdBlockSendsTwoAndSurfacesAfterTheClosingWait) {
    abortAtPhase("STR_MSG_WRITING_BLOCK 2");
    const EndSnapshot end = download({}, image(5000, 11));
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 1u);
    EXPECT_EQ(record.transfers[0].blocks, (std::vector<std::size_t>{1024, 1024}));
    EXPECT_TRUE(record.transfers[0].closed);
    EXPECT_NE(readLog().find("Open COM"), std::string::npos);
}

TEST_F(Mode2DownloadTest, AfterTheDownloadThePortTheDriveOrNothingComesBack) {
    const struct {
        sim::AfterRestart after;
        bool endlessReport;
        const char* phase;
        bool reportRead;
    } cases[] = {{sim::AfterRestart::Port, false, "STR_MSG_PROGRAMMATION_END", true},
                 {sim::AfterRestart::Port, true, "STR_MSG_PROGRAMMATION_END", true},
                 {sim::AfterRestart::Drive, false, "STR_MSG_PROGRAMMATION_END", false},
                 {sim::AfterRestart::Nothing, false, "STR_MSG_GENERATION_REPORT_ERROR", false}};
    for (const auto& c : cases) {
        setup.usb.afterRestart = c.after;
        setup.endlessReport = c.endlessReport;
        highestProgress = 0;
        const EndSnapshot end = download({}, image(1999, 3));
        EXPECT_EQ(end.state, DwlState::Finished) << static_cast<int>(c.after);
        EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
        EXPECT_EQ(end.phase, c.phase) << static_cast<int>(c.after);
        EXPECT_TRUE(end.succeeded) << static_cast<int>(c.after); // the download itself was taken
        EXPECT_EQ(commandSeen("type 1:\\info.txt"), c.reportRead) << static_cast<int>(c.after);
        // 1999 bytes count 1 per mille each, and the report read adds 22 a byte: the gauge stops at 1000.
        EXPECT_LE(highestProgress.load(), 1000);
        if (c.endlessReport) {
            // The read ends after 20 empty takes, each followed by the pump that brings more.
            std::int64_t closed = 0;
            for (const auto& e : controller.events())
                if (e.event.kind == platform::PortEvent::Kind::Close) closed = e.event.timeMs;
            EXPECT_EQ(closed - writeTime("type 1:"), 100 + 20 * 100);
        }
    }
}

TEST_F(Mode2DownloadTest, TheControllersDriveIsReleasedAndItsPortUsed) {
    setup.usb.driveAtStart = true;
    setup.usb.driveLeavesMs = 400;
    setup.usb.portComesMs = 700;
    const EndSnapshot end = download({}, image(300, 3));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(controller.driveReleases(), 1);
    std::vector<sim::Presence> seen;
    for (const auto& change : controller.presenceChanges()) seen.push_back(change.presence);
    EXPECT_EQ(seen, (std::vector<sim::Presence>{sim::Presence::Drive, sim::Presence::Gap, sim::Presence::Port,
                                                sim::Presence::Restarting, sim::Presence::Port}));
}

// Without the controller's USB port the run says what it looked for and that it
// is not there, as soon as the look-up has given up: 4 searches of 40 waits of
// 50 ms, and no wait after them.
TEST_F(Mode2DownloadTest, APortThatNeverComesIsNamedAsMissingBeforeTheIdentityRead) {
    setup.usb.portComesMs = -1;
    const EndSnapshot end = download({}, image(300, 3));
    EXPECT_EQ(end.state, DwlState::Failed);
    const std::string result = "The controller's USB port was not found: no STMicroelectronics USB serial device "
                               "is present.\nSTR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN";
    EXPECT_EQ(end.result, result);
    EXPECT_EQ(end.phase, "Finished: " + result);
    EXPECT_EQ(clock.nowMs() - 1000, 4 * 40 * 50);
    EXPECT_TRUE(controller.events().empty());
    EXPECT_EQ(readLog().find("integer"), std::string::npos) << readLog();
}

namespace {

// The port vanishes in the middle of a file.
struct LostCase {
    const char* name;
    sim::ShellFile file;
    const char* phaseFailure;
    std::size_t transfers; // the pages' (whole) before the program's
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class Mode2LostPort : public Mode2Fixture, public ::testing::WithParamInterface<LostCase> {};

} // namespace

// The file's failure and the lost port, at once: no further attempt, no other
// file, and no waits for a shell that cannot answer.
TEST_P(Mode2LostPort, EndsTheRunAtOnceNamingThePort) {
    const LostCase& c = GetParam();
    setup.faults = {{sim::ShellFaultKind::VanishMidFile, c.file, 1, 2}};
    const EndSnapshot end = download(image(3000, 7), image(5000, 3));
    // A mode 2 file that fails ends the run as finished, with its texts.
    EXPECT_EQ(end.state, DwlState::Finished);
    expectToldLost(end, "STR_MSG_BAD_RESPONSE", "COM5: the port was lost: No such device", readLog(),
                   c.phaseFailure);
    const auto transfers = controller.shellRecord().transfers;
    ASSERT_EQ(transfers.size(), c.transfers);
    EXPECT_EQ(transfers.back().blocks, (std::vector<std::size_t>{1024, 1024}));
    // The blocks' short pauses only: the closing wait alone would last 13 s.
    expectEndedAtOnce(controller, clock.nowMs(), 500);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode2LostPort,
                         ::testing::Values(LostCase{"Pages", sim::ShellFile::Pages,
                                                    "STR_MSG_BAD_RESPONSE (ZAVI Pages)", 1},
                                           LostCase{"Program", sim::ShellFile::Program, "STR_MSG_BAD_RESPONSE", 2}),
                         [](const auto& info) { return std::string(info.param.name); });
