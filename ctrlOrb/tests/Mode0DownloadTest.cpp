/*
 * Runs whole mode 0 downloads against a simulated controller and checks what ended up in its RAM
 * and flash, and what the engine reported on the way. A test sets parameters and the controller's
 * setup first, then calls download, which hands back a snapshot of the end state. The kernel goes
 * to RAM through the boot requests, and the image then goes to flash in chunks through the kernel
 * requests. To watch a run in progress, a test hooks the virtual clock's sleep callback, which
 * samples the shared phase text or progress.
 */
#include "Mode0Fixture.h"

#include "ctrlOrb/EngineTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Request;

namespace {

struct ImageCase {
    const char* name;
    // When false, a chunk holding nothing but 0xFF is not sent.
    bool fullDownload;
    bool eraseChip;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class Mode0Download : public Mode0Fixture {};

// The engine waits for every reply: what the phase says while it does, each
// change once. Shared, as the clock keeps calling until the engine is gone.
std::shared_ptr<std::vector<KELMO::Str>> recordPhases(WatchingClock& clock) {
    // Sampling happens on sleeps, so a phase that is replaced before the engine next sleeps is not
    // recorded. Tests rely on this to tell skipped chunks from written ones.
    auto seen = std::make_shared<std::vector<KELMO::Str>>();
    clock.onSleep = [seen] {
        const KELMO::Str phase = dwlPhaseText.get();
        // Compares with the last entry alone: a phase that comes back after another one is
        // recorded again.
        if (seen->empty() || seen->back() != phase) seen->push_back(phase);
    };
    return seen;
}

class RealisticImage : public Mode0Fixture, public ::testing::WithParamInterface<ImageCase> {};

} // namespace

TEST_P(RealisticImage, FlashEqualsTheImageOverEveryBlock) {
    const ImageCase& c = GetParam();
    params["FullDownload"] = c.fullDownload ? "1" : "0";
    params["UseEraseChip"] = c.eraseChip ? "1" : "0";
    // Fills block 0 and 1 and part of block 2; an erased stretch spans whole chunks.
    const bVect image = patternImage(0x1000 + 0x800 + 0x1234, 0x300, 0x900);
    const bVect kernel = patternImage(5000, 0, 0);
    const EndSnapshot end = download(kernel, image);

    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_TRUE(end.succeeded);
    // The last chunk's count over the divisor would be 1053: a success ends at the whole.
    EXPECT_EQ(end.progress, 1000);

    // A snapshot taken once, so the checks below all look at the same state.
    const sim::Flash flash = controller.flash();
    const auto expected = expectedBlocks(image);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(flash.block(i), expected[i]) << "block " << i;
    EXPECT_EQ(flash.erases(), c.eraseChip ? 1 : 0);

    // Chunks of F - 12 = 128 bytes from each block's start.
    const std::size_t chunks = 0x1000 / 128 + 0x800 / 128 + (0x1234 + 127) / 128;
    const std::size_t erasedChunks = (0x900 - 0x300) / 128;
    // A full download sends all 85 chunks; otherwise the 12 erased ones are left out and 73
    // remain.
    EXPECT_EQ(flash.writes().size(), c.fullDownload ? chunks : chunks - erasedChunks);
    EXPECT_EQ(flash.writes().front().address, base);
    // An upper bound, not an equality, because the final chunk has 52 bytes.
    for (const auto& w : flash.writes()) EXPECT_LE(w.length, 128u);
    EXPECT_EQ(controller.ram(0x2000, kernel.size()), kernel);
    EXPECT_NE(readLog().find(c.eraseChip ? "Try erasing chip with timeout of: 20000" : "Not try erasing chip!"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealisticImage,
                         ::testing::Values(ImageCase{"SkipErasedEraseChip", false, true},
                                           ImageCase{"SkipErasedNoErase", false, false},
                                           ImageCase{"FullDownloadEraseChip", true, true},
                                           ImageCase{"FullDownloadNoErase", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pages operation of a mode 0 product writes the application and says so
// as a download does.
TEST_F(Mode0Download, PagesOperationWritesTheApplicationAndSaysDownloadOk) {
    const bVect image = patternImage(0x1000 + 0x100, 0, 0);
    const EndSnapshot end = download(patternImage(300, 0, 0), image, DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_TRUE(end.succeeded);
    // The image runs 0x100 bytes into block 1, but block 0 is enough to show that the application
    // was written.
    EXPECT_EQ(controller.flash().block(0), expectedBlocks(image)[0]);
}

TEST_F(Mode0Download, KernelOf10000BytesGoesInThreeRamBlocks) {
    params["InitRam"] = "0x1000";
    params["UseEraseChip"] = "0";
    // 10000 bytes split into 4095 + 4095 + 1810, and each RAM block starts where the one before it
    // ended.
    const bVect kernel = patternImage(10000, 0, 0);
    const EndSnapshot end = download(kernel, {0xFF}); // erased: no chunk is sent
    EXPECT_EQ(end.state, DwlState::Finished);
    const auto blocks = controller.ramBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].address, 0x1000);
    EXPECT_EQ(blocks[0].length, 4095);
    EXPECT_EQ(blocks[1].address, 0x1000 + 4095);
    EXPECT_EQ(blocks[1].length, 4095);
    EXPECT_EQ(blocks[2].address, 0x1000 + 8190);
    EXPECT_EQ(blocks[2].length, 1810);
    EXPECT_EQ(controller.ram(0x1000, kernel.size()), kernel);
    EXPECT_EQ(end.progress, 10000 / 10); // all kernel bytes over the divisor
    // Other requests are filtered out, which leaves the order within the boot dialogue: a
    // synchronisation before each block and a single start frame after the last.
    std::vector<Request> boot;
    for (const auto& e : controller.exchanges())
        if (e.request == Request::BootSync || e.request == Request::BootBlock || e.request == Request::BootStart)
            boot.push_back(e.request);
    EXPECT_EQ(boot, (std::vector<Request>{Request::BootSync, Request::BootBlock, Request::BootSync,
                                          Request::BootBlock, Request::BootSync, Request::BootBlock,
                                          Request::BootStart}));
    EXPECT_TRUE(controller.flash().writes().empty());

    // The kernel gets 50 ms to start before the line changes to its rate.
    std::int64_t startFrameAt = -1;
    for (const auto& e : controller.exchanges())
        if (e.request == Request::BootStart) startFrameAt = e.timeMs;
    // Stays -1 if the rate is never set; the difference below is then negative and the check
    // fails.
    std::int64_t kernelRateAt = -1;
    for (const auto& e : controller.events())
        if (e.event.kind == platform::PortEvent::Kind::Baud && e.event.value == 115200) kernelRateAt = e.event.timeMs;
    ASSERT_GE(startFrameAt, 0);
    EXPECT_GE(kernelRateAt - startFrameAt, 50);

    const KELMO::Str log = readLog();
    // Each line names the source file it comes from, with its extension.
    EXPECT_NE(log.find("\tDwlOrbJob.cpp\tDwlOrb::Execute:"), std::string::npos) << log;
    EXPECT_NE(log.find("\tDwlOrbMode0.cpp\tDwlOrb::dwlProg:"), std::string::npos) << log;
    // Each search starts where the previous text was found, so the lines must appear in this
    // order. Once one is missing, the position is npos and the searches after it fail too.
    std::size_t at = 0;
    for (const char* line : {"Open COM", "Set Download", "Try Download Kernel...", "Try Download Program... ",
                             "Not try erasing chip!", "Set Run!"}) {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

TEST_F(Mode0Download, ProgressNeverPassesTheWhole) {
    // 1999 bytes in all: a divisor of 1, so the byte counts themselves run up to 1999.
    auto highest = std::make_shared<std::atomic<int>>(0);
    clock.onSleep = [highest] {
        const int now = dwlProgress.load();
        if (now > highest->load()) highest->store(now);
    };
    const EndSnapshot end = download(patternImage(1000, 0, 0), patternImage(999, 0, 0));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.progress, 1000);
    // Equality checks both sides: the whole was reached, and no sample went above it although the
    // byte count runs on to 1999.
    EXPECT_EQ(highest->load(), 1000);
}

TEST_F(Mode0Download, BlocksAreWrittenFromTheirOwnStarts) {
    setup.frameSize = 140;
    setBlocks({{0, 100}, {0x200, 100}});
    params["FlashBaseAddr"] = "0x8000";
    setup.flashBase = 0x8000;
    // The image is continuous while the blocks have a gap: bytes 0 to 99 go to 0x8000, and byte
    // 100 is the first one at 0x8200.
    bVect image = patternImage(150, 0, 0);
    download(oneByteKernel, image);
    auto writes = controller.flash().writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, 0x8000u);
    EXPECT_EQ(writes[0].length, 100u);
    EXPECT_EQ(writes[1].address, 0x8200u);
    EXPECT_EQ(writes[1].length, 50u);

    // Erased first block: only the second chunk goes out.
    std::fill(image.begin(), image.begin() + 100, 0xFF);
    params["UseEraseChip"] = "0";
    download(oneByteKernel, image);
    writes = controller.flash().writes();
    // Counts the second run alone; the two writes of the first run are no longer there.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 0x8200u);
    EXPECT_EQ(dwlPhaseText.get(), "Finished: STR_MSG_DOWNLOAD_OK");
}

TEST_F(Mode0Download, NoBlocksMeansNoWrites) {
    setBlocks({});
    // The image is all 0xFF, so having no block to hold it is not an error. The information and
    // erase requests still go out once.
    const EndSnapshot end = download(oneByteKernel, bVect(300, 0xFF));
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(count(Request::KernelInfo), 1);
    EXPECT_EQ(count(Request::KernelErase), 1);
    EXPECT_EQ(count(Request::KernelWrite), 0);
}

TEST_F(Mode0Download, NegativeGeneralTimeOutIsNoWait) {
    params["GeneralTimeOut"] = "-1";
    const EndSnapshot end = download(oneByteKernel, {1, 2, 3});
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_NO_KERNEL_RESPONSE");
    // The bound catches a -1 taken as a very long wait, which would also end in the same error
    // text.
    EXPECT_LT(clock.nowMs(), 1000 + 60000);
}

TEST_F(Mode0Download, SkippedChunksCountInTheWritingPhase) {
    setBlocks({{0, 100}, {0x200, 100}});
    params["FlashBaseAddr"] = "0x8000";
    setup.flashBase = 0x8000;
    params["UseEraseChip"] = "0";
    bVect image = patternImage(150, 0, 0);
    std::fill(image.begin(), image.begin() + 100, 0xFF);
    const auto seen = recordPhases(clock);
    EXPECT_EQ(download(oneByteKernel, image).state, DwlState::Finished);
    const std::vector<KELMO::Str> phases = *seen;
    ASSERT_EQ(controller.flash().writes().size(), 1u);
    const KELMO::Str first = STR_MSG_WRITING_BLOCK + " 1";
    const KELMO::Str second = STR_MSG_WRITING_BLOCK + " 2";
    // The skipped chunk takes number 1 without the engine ever sleeping in that phase, so the one
    // real write shows as 2. Numbers follow the chunk's place in the image, not the count of
    // writes.
    EXPECT_EQ(std::count(phases.begin(), phases.end(), first), 0);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), second), 1);
}

TEST_F(Mode0Download, EmptyBlockIsPassedOver) {
    setBlocks({{0, 0}, {0x100, 100}});
    params["UseEraseChip"] = "0";
    const bVect image = patternImage(50, 0, 0);

    params["FullDownload"] = "1";
    download(oneByteKernel, image);
    auto writes = controller.flash().writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, base);
    // A full download does not test for erased data, so the empty block still causes a write of
    // length 0. The image's 50 bytes all go to the next block.
    EXPECT_EQ(writes[0].length, 0u);
    EXPECT_EQ(writes[1].address, base + 0x100);
    EXPECT_EQ(writes[1].length, 50u);

    params["FullDownload"] = "0";
    download(oneByteKernel, image);
    writes = controller.flash().writes();
    // With skipping on, a chunk of no bytes counts as erased and is not sent.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, base + 0x100);
    EXPECT_EQ(controller.flash().block(1), expectedBlocks(image)[1]);
}

TEST_F(Mode0Download, RamBlockFrameCarriesItsSum) {
    params["InitRam"] = "0x1000";
    params["UseEraseChip"] = "0";
    EXPECT_EQ(download({0xAA, 0xBB}, {0xFF}).state, DwlState::Finished);
    std::vector<Bytes> frames;
    for (const auto& e : controller.exchanges())
        if (e.request == Request::BootBlock) frames.push_back(e.bytes);
    // The address 0x1000 goes low byte first, the count 2 high byte first, then the data. The last
    // byte is the low byte of the sum: 0x10 + 0x02 + 0xAA + 0xBB = 0x177, so 0x77.
    EXPECT_EQ(frames, (std::vector<Bytes>{{0x00, 0x10, 0x00, 0x00, 0x02, 0xAA, 0xBB, 0x77}}));
}

TEST_F(Mode0Download, PhasesFollowTheSteps) {
    const auto seen = recordPhases(clock);
    EXPECT_EQ(download(patternImage(5000, 0, 0), patternImage(300, 0, 0)).state, DwlState::Finished);
    const std::vector<KELMO::Str> phases = *seen;
    // Starts at the kernel load, since earlier phases are not under test. If that phase is
    // missing, the range is empty and the comparison fails.
    const auto from = std::find(phases.begin(), phases.end(), STR_MSG_DONLOADING_KERNEL);
    // The 5000-byte kernel needs two RAM blocks, yet its phase appears once because equal
    // neighbours are merged. The 300-byte image gives three chunks: 128, 128 and 44 bytes.
    const std::vector<KELMO::Str> expected{STR_MSG_DONLOADING_KERNEL,
                                           STR_MSG_JUMP_TO_RUN,
                                           STR_MSG_STARTING_PROGRAM_DOWNLOAD,
                                           STR_MSG_ERASING + "...",
                                           STR_MSG_WRITING_BLOCK + " 1",
                                           STR_MSG_WRITING_BLOCK + " 2",
                                           STR_MSG_WRITING_BLOCK + " 3"};
    EXPECT_EQ(std::vector<KELMO::Str>(from, phases.end()), expected);
}
