// What a program run does, in this process: the identity read and whole downloads
// through the termios port and the port map, against the controller served on a
// pseudo-terminal with the demo products' processor values, on the real clock.
#include "Mode0Fixture.h"

#include "ctrlOrb/HwController.h"
#include "sim/tests/ServedLine.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

constexpr int com = 99;

KELMO::Str decimal(std::uint32_t value) { return KELMO::Str(static_cast<unsigned>(value)); }

class ServedControllerRun : public LogFixture {
protected:
    ServedControllerRun() { line.controller().setIdentity({"TK-100", "TK1", 7}); }

    EndSnapshot download(const bVect& kernel, const bVect& image, const DwlParams& params) {
        new DwlOrb("COM" + KELMO::Str(com), kernel, image, params, DwlOp::Download, false);
        return waitForEnd();
    }

    simtest::ServedLine line{com};
    EngineRunGuard guard;
};

} // namespace

TEST_F(ServedControllerRun, TheIdentityReadsOverModbus) {
    HwController controller(com);
    ASSERT_TRUE(controller.open());
    EXPECT_EQ(controller.readHwName(), "TK-100");
    EXPECT_EQ(controller.readHwFamily(), "TK1");
    EXPECT_EQ(controller.readHwValue(), 7);
    EXPECT_TRUE(controller.close());
}

namespace {

// The TK-100 of the demo set.
struct Mode0Product {
    static constexpr std::uint32_t base = 0x080000;
    sim::Mode0Setup setup;
    DwlParams params;

    Mode0Product() {
        setup.bootRate = 9600;
        setup.kernelRate = 115200;
        setup.flashBase = base;
        setup.blocks = {{0, 0x1000}, {0x4000, 0x800}, {0x8000, 0x2000}};
        setup.flashFill = 0x00;
        params = {{"DownloadMode", "0"},      {"PrgModeNumLine", "0"},      {"BIROMRate", "9600"},
                  {"KernelRate", "115200"},   {"InitRam", decimal(0x2000)}, {"FlashBaseAddr", decimal(base)},
                  {"UseEraseChip", "1"},      {"EraseChipTimeout", "20000"}, {"FullDownload", "0"},
                  {"TimeActiveReset", "100"}, {"FlashBlocks", "3"}};
        for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
            params["From" + KELMO::Str(static_cast<int>(i))] = decimal(setup.blocks[i].from);
            params["Length" + KELMO::Str(static_cast<int>(i))] = decimal(setup.blocks[i].length);
        }
    }

    // Every block full, with an erased stretch the engine may leave out.
    static bVect image() { return patternImage(0x1000 + 0x800 + 0x2000, 0x1100, 0x1300); }

    // The blocks of the flash, one after the other.
    bVect flashed(const sim::Controller& controller) const {
        const sim::Flash flash = controller.flash();
        bVect all;
        for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
            const bVect block = flash.block(i);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
};

} // namespace

TEST_F(ServedControllerRun, Mode0DownloadLeavesTheImageInTheFlash) {
    const Mode0Product product;
    line.controller().setMode0(product.setup);

    const EndSnapshot end = download(patternImage(600, 0, 0), Mode0Product::image(), product.params);

    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(dwlControllerName.get(), "TK-100");
    EXPECT_EQ(dwlHwFamily.get(), "TK1");
    EXPECT_EQ(product.flashed(line.controller()), Mode0Product::image());
    EXPECT_EQ(line.controller().flash().erases(), 1);
}

// Kernel replies whose tail comes later over the line: each exchange waits for
// its whole reply, not for time, and the flash ends the same.
TEST_F(ServedControllerRun, Mode0RepliesInPiecesLeaveTheSameFlash) {
    const Mode0Product product;
    line.controller().setMode0(product.setup);
    line.controller().addFault({.on = sim::Request::Kernel, .kind = sim::FaultKind::Split, .ms = 5, .index = 1});

    const EndSnapshot end = download(patternImage(600, 0, 0), Mode0Product::image(), product.params);

    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(product.flashed(line.controller()), Mode0Product::image());
    EXPECT_EQ(line.controller().flash().erases(), 1);
}

// The TK-200 of the demo set, with the flash check.
TEST_F(ServedControllerRun, Mode1DownloadIsWrittenAndCheckedInTheFlash) {
    constexpr std::uint32_t base = 0x080000;
    constexpr std::uint32_t top = 0x0BFFFF;
    sim::Mode1Setup setup;
    setup.bootRate = 57600;
    setup.kernelRate = 115200;
    setup.flashBase = base;
    setup.ranges = {{base, top}};
    setup.flashFill = 0x00; // not blank: the kernel erases first
    line.controller().setMode1(setup);
    const DwlParams params{{"DownloadMode", "1"},      {"PrgModeNumLine", "1"},      {"BIROMRate", "57600"},
                           {"KernelRate", "115200"},   {"InitRam", decimal(0x20000000)},
                           {"FlashBaseAddr", decimal(base)}, {"MinFLASH", decimal(base)},
                           {"MaxFLASH", decimal(top)},  {"MinFLASH1", "0"},          {"MaxFLASH1", "0"},
                           {"MinFLASH2", "0"},         {"MaxFLASH2", "0"},           {"UseEraseChip", "0"},
                           {"EraseChipTimeout", "0"},  {"FullDownload", "0"},        {"ExecFlashCheck", "1"},
                           {"TimeActiveReset", "100"}};
    const bVect image = patternImage(8 * 512 + 100, 1024, 1536);
    const bVect kernel = patternImage(600, 0, 0);

    const EndSnapshot end = download(kernel, image, params);

    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    const auto state = line.controller().mode1State();
    EXPECT_EQ(state.bootRom().ram(0, kernel.size()), kernel);
    EXPECT_EQ(state.flash().read(base, image.size()), image);
    EXPECT_EQ(state.flash().erases(), 1);
}
