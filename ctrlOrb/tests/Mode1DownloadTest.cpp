/*
 * Runs whole mode 1 downloads and uploads against the simulated controller and checks both ends:
 * what the run reports in its state, texts, progress and log, and what the controller received and
 * now holds in RAM and flash. Each test adjusts setup and params before the run, then reads the
 * recorded exchanges. Program data moves in 512-byte blocks laid over the flash ranges, and a
 * block of nothing but 0xFF is skipped unless FullDownload is set.
 */
#include "Mode1Fixture.h"

#include "sim/Mode1Framing.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Request;

namespace {

class Mode1Download : public Mode1Fixture {};

// Copies length bytes starting at from. The caller keeps from + length within bytes, as nothing is
// clamped here.
bVect slice(const bVect& bytes, std::size_t from, std::size_t length) {
    return bVect(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// One kernel size and the frames it must be cut into. A length byte of 0 stands for 256, which
// does not fit in one byte.
struct KernelCase {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> frames; // address and length byte
};

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class KernelFrames : public Mode1Fixture, public ::testing::WithParamInterface<KernelCase> {};

} // namespace

// The image is 2348 bytes, five blocks: two in range 0 and three from 0x20000. Bytes 1024 to 1535
// are erased, so the block at 0x20000 is not sent. That leaves four blocks written, 2048 bytes in
// the log, while the check reads back all five, 2560 bytes.
TEST_F(Mode1Download, RealisticImageOverTwoRangesIsWrittenAndChecked) {
    setup.flashFill = 0x00; // not blank: the kernel erases first
    params["ExecFlashCheck"] = "1";
    // Range 0 takes two blocks, the second past MaxFLASH; range 1 takes the rest.
    bVect image = patternImage(4 * 512 + 300, 1024, 1536);
    const EndSnapshot end = run(kernelImage, image);

    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_EQ(end.progress, 1000);
    EXPECT_TRUE(end.succeeded);

    // Kept in a local because flash is a reference taken from it and is used by the checks below.
    const auto state = controller.mode1State();
    const sim::NorFlash& flash = state.flash();
    EXPECT_EQ(flash.erases(), 1);
    bVect range0 = slice(image, 0, 1024);
    EXPECT_EQ(flash.area(0), range0);
    bVect range1(0x1000, 0xFF);
    // The first 512 bytes of range 1 stay 0xFF for the skipped block. The 812 bytes from image
    // offset 1536 follow, and the rest of the area is only erased.
    std::copy(image.begin() + 1536, image.end(), range1.begin() + 512);
    EXPECT_EQ(flash.area(1), range1);
    // Exactly the blocks that hold something were written; all five are read back.
    std::vector<std::uint32_t> written;
    for (const auto& w : flash.writes()) written.push_back(w.address);
    EXPECT_EQ(written, (std::vector<std::uint32_t>{0x8000, 0x8200, 0x20200, 0x20400}));
    EXPECT_EQ(addresses(Request::Kernel1WriteCmd), written);
    EXPECT_EQ(addresses(Request::Kernel1Read), (std::vector<std::uint32_t>{0x8000, 0x8200, 0x20000, 0x20200, 0x20400}));
    EXPECT_EQ(state.bootRom().ram(0x0200, kernelImage.size()), kernelImage);

    const KELMO::Str log = readLog();
    std::size_t at = 0;
    for (const char* line : {"Try Download Kernel...", "1. Connection", "2. Calibrate off",
                             "3. Check Flash Security", "4. Download kernel", "5. Jamp to run",
                             "Try Download Program... ", "Not try erasing chip!", "Blank check control", "Start erase, Blank check failed", "Blank check ok after erase",
                             "START WRITE PROGRAM size kb 2", "End downlaod, written 2048/2348",
                             "START READING FLASH (size:2348)", "End read: Tot Block=5; Tot bytes=2560", "Set Run!"}) {
        // Each search starts at the previous hit, so the texts have to appear in this order.
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

// The pages operation of a mode 1 product writes the application and says so as a download does.
TEST_F(Mode1Download, PagesOperationWritesTheApplicationAndSaysDownloadOk) {
    // 612 bytes need two blocks, both in range 0, so area 0 alone holds the image.
    const bVect image = patternImage(512 + 100, 0, 0);
    const EndSnapshot end = run(kernelImage, image, DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(slice(controller.mode1State().flash().area(0), 0, image.size()), image);
}

// Bytes 512 to 1023 are erased, yet all three blocks are written because of FullDownload. The chip
// erase is announced with its timeout but not sent, since the blank check already succeeds.
TEST_F(Mode1Download, FullDownloadWritesErasedBlocksTooAndBlankFlashIsNotErased) {
    params["FullDownload"] = "1";
    params["UseEraseChip"] = "1";
    params["EraseChipTimeout"] = "12000";
    const bVect image = patternImage(3 * 512, 512, 1024);
    EXPECT_EQ(run(kernelImage, image).state, DwlState::Finished);
    const auto flash = controller.mode1State().flash();
    EXPECT_EQ(flash.erases(), 0);
    EXPECT_EQ(flash.writes().size(), 3u);
    EXPECT_EQ(count(Request::Kernel1Blank), 1);
    EXPECT_EQ(count(Request::Kernel1Erase), 0);
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("Try erasing chip with timeout of: 12000"), std::string::npos);
    EXPECT_NE(log.find("Skip erase, Blank check successfull"), std::string::npos);
    EXPECT_NE(log.find("End downlaod, written 1536/1536"), std::string::npos);
}

TEST_P(KernelFrames, GoInFramesOfAtMost256BytesWithBothChecksums) {
    const KernelCase& c = GetParam();
    params["InitRam"] = "0x1F200"; // only the low 16 bits count
    kernelImage = patternImage(c.size, 0, 0);
    const EndSnapshot end = run(kernelImage, {0xFF}); // erased: no block is sent
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;

    std::vector<platform::Bytes> blocks;
    // The frames around the kernel blocks, compared whole further down. In the jump frame 9F 00 F2
    // 00 6D the address 0xF200 goes low byte first. The bytes before the checksum add up to 0x191,
    // the carry folds in to give 0x92, and its complement is 0x6D.
    std::vector<platform::Bytes> others;
    for (const auto& e : controller.exchanges()) {
        if (e.request == Request::Boot1Block) blocks.push_back(e.bytes);
        if (e.request == Request::Boot1Connect || e.request == Request::Boot1Calibrate ||
            e.request == Request::Boot1Security || e.request == Request::Boot1Jump)
            others.push_back(e.bytes);
    }
    // Stops here on a different count, as the loop indexes c.frames by the received blocks.
    ASSERT_EQ(blocks.size(), c.frames.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& frame = blocks[i];
        const auto [address, lengthByte] = c.frames[i];
        const std::size_t n = lengthByte == 0 ? 256 : lengthByte;
        // Seven bytes surround the data: five of header, the header checksum, and a final checksum
        // over everything before it, the header checksum included.
        ASSERT_EQ(frame.size(), n + 7) << i;
        EXPECT_EQ(frame[0], 0x12);
        EXPECT_EQ(frame[1] | frame[2] << 8, address) << i;
        EXPECT_EQ(frame[3], 0x00);
        EXPECT_EQ(frame[4], lengthByte) << i;
        EXPECT_EQ(frame[5], sim::foldedChecksum(frame, 0, 5)) << i;
        EXPECT_EQ(slice(frame, 6, n), slice(kernelImage, position, n)) << i;
        EXPECT_EQ(frame.back(), sim::foldedChecksum(frame, 0, frame.size() - 1)) << i;
        position += n;
    }
    // The calibrate-off checksum covers 87 00 only, the security check's all five bytes.
    EXPECT_EQ(others, (std::vector<platform::Bytes>{{0x00, 0x55, 0x66, 0x77, 0x88},
                                                    {0x00, 0x55, 0x87, 0x00, 0x78},
                                                    {0x90, 0x00, 0x00, 0xFF, 0x01, 0x6E},
                                                    {0x9F, 0x00, 0xF2, 0x00, 0x6D}}));
    EXPECT_EQ(controller.mode1State().bootRom().ram(0xF200, c.size), kernelImage);
}

// 600 bytes split into 256, 256 and 88. Exactly 256 gives one frame with length byte 0 and no
// empty frame after it.
INSTANTIATE_TEST_SUITE_P(Cases, KernelFrames,
                         ::testing::Values(KernelCase{"Of600Bytes", 600, {{0xF200, 0}, {0xF300, 0}, {0xF400, 88}}},
                                           KernelCase{"OfExactly256Bytes", 256, {{0xF200, 0}}},
                                           KernelCase{"OfOneByte", 1, {{0xF200, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mode1Download, ErasedProgramRunsHandshakeAndBlankCheckAndSendsNoBlock) {
    // (An empty image is refused before the port opens: EmptyApplicationTest.)
    params["ExecFlashCheck"] = "1";
    const EndSnapshot end = run(kernelImage, bVect(512, 0xFF));
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_EQ(count(Request::Kernel1Handshake), 1);
    EXPECT_EQ(count(Request::Kernel1Blank), 1);
    EXPECT_EQ(count(Request::Kernel1WriteCmd), 0);
    // The check still reads the image's block back: erased flash is what it holds.
    EXPECT_EQ(count(Request::Kernel1Read), 1);
    EXPECT_NE(readLog().find("End downlaod, written 0/512"), std::string::npos);
}

// The download fills four blocks with 1636 bytes of image, but the upload reads the ranges to
// their end: seven blocks, 3584 bytes, with 0xFF after the image.
TEST_F(Mode1Download, UploadAfterDownloadGivesTheImageBackAndErasedFlashToTheRangesEnd) {
    setRanges({{{0x8000, 0x8300}, {0x20000, 0x20800}, {0x30000, 0x30200}}});
    const bVect image = patternImage(3 * 512 + 100, 0, 0);
    // The upload needs a finished download to read back. No flash check is asked for here, as its
    // reads would land in the list of addresses compared below.
    ASSERT_EQ(run(kernelImage, image).state, DwlState::Finished);

    EndSnapshot end;
    const auto uploaded = upload(end);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, uploadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_UPLOAD_OK");
    EXPECT_EQ(end.progress, 1000);
    EXPECT_TRUE(end.succeeded);
    ASSERT_TRUE(uploaded);
    // Two blocks of range 0, four of range 1, one of range 2.
    bVect expected(7 * 512, 0xFF);
    std::copy(image.begin(), image.end(), expected.begin());
    EXPECT_EQ(*uploaded, expected);
    EXPECT_EQ(addresses(Request::Kernel1Read),
              (std::vector<std::uint32_t>{0x8000, 0x8200, 0x20000, 0x20200, 0x20400, 0x20600, 0x30000}));
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("Try Extabiling connection and download kernel... "), std::string::npos);
    EXPECT_NE(log.find("START READING FLASH (size:3584)"), std::string::npos);
}
