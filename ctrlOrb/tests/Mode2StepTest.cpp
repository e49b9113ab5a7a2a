/*
 * Runs single mode 2 steps, sending one file or reading the report, directly on an engine instead
 * of through its whole job. A test first shapes the simulated controller through setup, because
 * onEngine hands that over before it starts the engine. The step then runs on the worker thread,
 * and its results are copied into locals of the test before the engine ends. After onEngine has
 * returned, the test compares those copies with the expected texts, and where needed with the log
 * and the controller's record of what it received.
 */
#include "Mode2Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

// The i / 256 term keeps the 256-byte stretches different, as i * 31 alone repeats after 256
// bytes: byte 0 is 0, byte 256 is 1 and byte 1024 is 4. A block sent twice or out of order would
// therefore show in a comparison.
bVect image(std::size_t size) {
    bVect bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + i / 256);
    return bytes;
}

// What one attempt returned and left behind.
struct Attempt {
    bool ok = false;
    // The two fail texts come back through the step's reference arguments, while phase and result
    // below are read from the global status. Keeping both lets a test check that they agree.
    KELMO::Str failPhase;
    KELMO::Str failResult;
    KELMO::Str phase;
    KELMO::Str result;
    int retryCount = 0;
    int progress = 0;
};

class Mode2StepTest : public Mode2Fixture {
protected:
    // Sends data as the pages or as the program and leaves the other image empty. The status is
    // copied inside the body, on the worker thread, because the engine's end as aborted follows
    // it. An exception in the step is thrown again by onEngine, so no half-filled Attempt is
    // returned.
    Attempt attempt(bool pages, const bVect& data) {
        Attempt a;
        onEngine(pages ? data : bVect{}, pages ? bVect{} : data, [&](DwlOrb& engine) {
            a.ok = engine.dwlProgMode2(pages, a.failPhase, a.failResult);
            a.phase = dwlPhaseText.get();
            a.result = dwlResultText.get();
            a.retryCount = dwlRetryCount.load();
            a.progress = dwlProgress.load();
        });
        return a;
    }
};

} // namespace

// The retry counter tells the outcomes apart: an accepted file leaves it at 1, a refused one at 2,
// although the log line of that refusal still says Retry #1.
TEST_F(Mode2StepTest, OnlyTheLetterPAcceptsTheFile) {
    const struct {
        const char* status;
        const char* text; // nullptr: accepted
    } cases[] = {{"P", nullptr},
                 {"D", "STR_FILE_TRANSFER_DONE"},
                 {"O", "STR_FLASH_OK"},
                 {"C", "CRC Error"},
                 {"F", "STR_FLASH_ERROR"},
                 {"A", "STR_ABSENT"},
                 {"R", "STR_REPORT_DONE"},
                 {"W", "STR_BAD_PASSWORD"},
                 {"V", "STR_BAD_VENDOR"},
                 {"H", "STR_BAD_HARDWARE"},
                 {"T", "STR_BAD_FILE_TYPE"},
                 {"p", "Unknown error"},
                 {"\r\nP", "Unknown error"}, // the first byte is the letter
                 {"", "Unknown error"}};     // no status within the 50 passes
    for (const auto& c : cases) {
        setup.programStatus = {c.status};
        const Attempt a = attempt(false, image(100));
        EXPECT_EQ(a.ok, c.text == nullptr) << c.status;
        if (!c.text) {
            EXPECT_EQ(a.phase, "STR_MSG_END_DOWNLOAD");
            EXPECT_EQ(a.result, "");
            // The fail texts stay untouched on success, so a caller can't take them for a result
            // without looking at the returned flag.
            EXPECT_EQ(a.failPhase, "");
            EXPECT_EQ(a.retryCount, 1);
            continue;
        }
        EXPECT_EQ(a.phase, "Finished: " + std::string(c.text)) << c.status;
        EXPECT_EQ(a.result, c.text) << c.status;
        EXPECT_EQ(a.failPhase, a.phase);
        EXPECT_EQ(a.failResult, a.result);
        EXPECT_EQ(a.retryCount, 2) << c.status;
        EXPECT_NE(readLog().find(std::string(c.text) + " - Retry #1"), std::string::npos) << c.status;
    }
}

// The suffix belongs to the phase text only; the result text is the same for pages and program.
TEST_F(Mode2StepTest, PagesNameThemselvesInTheirTexts) {
    setup.pagesStatus = {"W"};
    const Attempt a = attempt(true, image(100));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.phase, "Finished: STR_BAD_PASSWORD (ZAVI Pages)");
    EXPECT_EQ(a.result, "STR_BAD_PASSWORD");
    EXPECT_EQ(a.retryCount, 2);
    setup.pagesStatus = {"P"};
    EXPECT_EQ(attempt(true, image(100)).phase, "STR_MSG_END_DOWNLOAD (ZAVI Pages)");
}

// The last block carries just the rest, without padding: 2100 = 1024 + 1024 + 52. An empty file
// sends no block, yet it still counts as one transfer, is accepted and is kept as an empty file.
TEST_F(Mode2StepTest, AFileGoesOutInBlocksOf1024) {
    const struct {
        std::size_t size;
        std::vector<std::size_t> blocks;
    } cases[] = {{1024, {1024}}, {1025, {1024, 1}}, {0, {}}, {2100, {1024, 1024, 52}}};
    for (const auto& c : cases) {
        const bVect data = image(c.size);
        const Attempt a = attempt(false, data);
        EXPECT_TRUE(a.ok) << c.size;
        const auto record = controller.shellRecord();
        // An assertion that stops the test, because the next line indexes the first transfer. One
        // per turn also shows that the record starts anew with each run.
        ASSERT_EQ(record.transfers.size(), 1u);
        EXPECT_EQ(record.transfers[0].blocks, c.blocks) << c.size;
        EXPECT_EQ(record.kept.at(sim::ShellFile::Program), data);
        EXPECT_LE(a.progress, 1000);
    }
}

// 3000 bytes would make blocks of 1024, 1024 and 952. The fault hits the second, so the record
// must end there, without the third.
TEST_F(Mode2StepTest, ARefusedBlockEndsTheAttemptWithoutAnotherByte) {
    using K = sim::ShellFaultKind;
    for (const K kind : {K::TooFewStars, K::StarThenX, K::RefuseBlock}) {
        setup.faults = {{kind, sim::ShellFile::Program, 1, 2}};
        const Attempt a = attempt(false, image(3000));
        EXPECT_FALSE(a.ok) << static_cast<int>(kind);
        EXPECT_EQ(controller.shellRecord().transfers.at(0).blocks, (std::vector<std::size_t>{1024, 1024}));
        EXPECT_EQ(a.phase, "Finished: STR_MSG_BAD_RESPONSE");
        EXPECT_EQ(a.result, "STR_MSG_BAD_RESPONSE");
        EXPECT_EQ(a.retryCount, 2);
        // The gauge runs to 1000 for the whole file: 1024 * 1000 / 3000 = 341. Had the refused
        // block been counted too, it would show 682.
        EXPECT_EQ(a.progress, 1024 / 3); // the first block only
    }
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("STR_MSG_WRITE_CMD_ERROR - Retry #1"), std::string::npos);
    // The shell closed each file: no closing-line trace.
    EXPECT_EQ(log.find("STR_MSG_BAD_RESPONSE - Retry"), std::string::npos);
}

// The shell does report "P" here, as the last check proves, but the attempt still fails: the
// closing line is needed as well as the status.
TEST_F(Mode2StepTest, AMissingClosingLineFailsWhateverTheStatus) {
    setup.faults = {{sim::ShellFaultKind::NoClosingLine}};
    const Attempt a = attempt(false, image(500));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.result, "STR_MSG_BAD_RESPONSE");
    EXPECT_NE(readLog().find("STR_MSG_BAD_RESPONSE - Retry #1"), std::string::npos);
    EXPECT_EQ(controller.shellRecord().transfers.at(0).status, "P");
}

TEST_F(Mode2StepTest, ReportEndsAtAPromptAfterThirtyCharactersAndLosesEchoAndPrompts) {
    setup.report = "Controller KOLV PLC-20\r\nFirmware 2.4\r\n";
    KELMO::Str report;
    std::int64_t tookMs = 0;
    int progress = 0;
    onEngine({}, {}, [&](DwlOrb& engine) {
        const std::int64_t start = clock.nowMs();
        report = engine.readInfoReport();
        tookMs = clock.nowMs() - start;
        // This report has 38 characters, so the gauge ends at 1 + 18 + 18 + 38 + 1 = 76.
        progress = dwlProgress.load();
    });
    // The break's prompt came first: its ">", among the first 30 characters, ended nothing.
    EXPECT_EQ(report, "\r\nkolv terminal\r\nController KOLV PLC-20\r\nFirmware 2.4\r\n");
    EXPECT_EQ(tookMs, 100); // the pause after the command; what came in it is taken at once
    // Each byte and each empty poll adds the divisor (1 here): one poll, the prompt, the echo, the report and its ">".
    EXPECT_EQ(progress, static_cast<int>(1 + 18 + 18 + setup.report.size() + 1));
}

TEST_F(Mode2StepTest, APromptAfterThirtyCharactersEndsTheReportWhereItStands) {
    // The ">" is character 38 of the stream, after 36 of prompt and echo and the "a". Being past
    // the thirtieth, it is taken for the prompt, and "b" with its line end is lost.
    setup.report = "a>b\r\n";
    KELMO::Str report;
    onEngine({}, {}, [&](DwlOrb& engine) { report = engine.readInfoReport(); });
    // Prompt and echo make 36 characters: the ">" behind "a" ends it.
    EXPECT_EQ(report, "\r\nkolv terminal\r\na");
}

TEST_F(Mode2StepTest, ReportOfASilentControllerIsEmptyAfterTwentyPolls) {
    setup.faults = {{sim::ShellFaultKind::Silent}};
    // Starts non-empty so that the check below proves the call returned an empty text.
    KELMO::Str report = "x";
    std::int64_t tookMs = 0;
    onEngine({}, {}, [&](DwlOrb& engine) {
        const std::int64_t start = clock.nowMs();
        report = engine.readInfoReport();
        tookMs = clock.nowMs() - start;
    });
    EXPECT_EQ(report, "");
    // The pause after the command, then twenty empty polls of 100 ms each: 2100 ms.
    EXPECT_EQ(tookMs, 100 + 20 * 100);
}
