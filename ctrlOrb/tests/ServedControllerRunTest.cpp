// What a program run does, in this process: the identity read and whole downloads
// through the termios port and the port map, against the controller served on a
// pseudo-terminal with the demo products' processor values, on the real clock.
#include "LostPort.h"
#include "Mode0Fixture.h"

#include "ctrlOrb/HwController.h"
#include "sim/tests/ServedLine.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

// The served line, the identity reads and the engine's port name all take this number. The
// lost-port text expected further down spells it as COM99, so the two change together.
constexpr int com = 99;

// Download parameters are text, so addresses and lengths go through here. The cast picks the same
// Str constructor whatever type uint32_t stands for.
KELMO::Str decimal(std::uint32_t value) { return KELMO::Str(static_cast<unsigned>(value)); }

class ServedControllerRun : public LogFixture {
protected:
    // Set before a test body runs, because the identity read and the engine's controller name and
    // family are compared with these same values. The mode 1 runs keep this identity too.
    ServedControllerRun() { line.controller().setIdentity({"TK-100", "TK1", 7}); }

    // The pointer from new is dropped, so a test follows the run only through the end snapshot and
    // the engine's global values. The controller's setup and faults have to be in place before
    // this call.
    EndSnapshot download(const bVect& kernel, const bVect& image, const DwlParams& params) {
        new DwlOrb("COM" + KELMO::Str(com), kernel, image, params, DwlOp::Download, false);
        return waitForEnd();
    }

    // Members are destroyed in reverse order, so the guard goes first, while the served controller
    // still exists. Keep the line declared above it.
    simtest::ServedLine line{com};
    EngineRunGuard guard;
};

} // namespace

TEST_F(ServedControllerRun, TheIdentityReadsOverModbus) {
    // Opens the port directly, with no engine running. A failed open ends the test at once, since
    // the reads would then say nothing about the identity.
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

    // Describes one product twice: setup for the simulated controller, params for the engine.
    // Rates, base address and blocks must agree on both sides, and FlashBlocks must equal the
    // number of entries in setup.blocks.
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
        // Block positions are written once, in setup, and copied from there. Block 1, for example,
        // gives From1 the value 0x4000 and Length1 the value 0x800.
        for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
            params["From" + KELMO::Str(static_cast<int>(i))] = decimal(setup.blocks[i].from);
            params["Length" + KELMO::Str(static_cast<int>(i))] = decimal(setup.blocks[i].length);
        }
    }

    // Every block full, with an erased stretch the engine may leave out.
    static bVect image() { return patternImage(0x1000 + 0x800 + 0x2000, 0x1100, 0x1300); }

    // The blocks of the flash, one after the other.
    bVect flashed(const sim::Controller& controller) const {
        // A copy of the flash, so all blocks are read from the same state.
        const sim::Flash flash = controller.flash();
        bVect all;
        for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
            const bVect block = flash.block(i);
            // The blocks lie apart in the flash but back to back in the image: block 1 starts at
            // image offset 0x1000 and block 2 at 0x1800. Joined, they make 0x3800 bytes that
            // compare directly with image().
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
    // The flash starts filled with 0x00, so the stretch the engine may leave out matches only if
    // the erase really happened. It runs from image offset 0x1100 to 0x1300, inside block 1, which
    // is 0x4100 to 0x4300 in the flash.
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
    // One erase, as in the run with whole replies: a late tail did not make the engine erase
    // again.
    EXPECT_EQ(line.controller().flash().erases(), 1);
}

// The TK-200 of the demo set, with the flash check.
struct Mode1Product {
    static constexpr std::uint32_t base = 0x080000;
    // The last address of the range, not one past it: base to top spans 0x40000 bytes.
    static constexpr std::uint32_t top = 0x0BFFFF;
    sim::Mode1Setup setup;
    // Only the first of the three flash ranges is used, matching the single entry in setup.ranges;
    // the other two are given as 0 to 0.
    DwlParams params{{"DownloadMode", "1"},      {"PrgModeNumLine", "1"},      {"BIROMRate", "57600"},
                     {"KernelRate", "115200"},   {"InitRam", decimal(0x20000000)},
                     {"FlashBaseAddr", decimal(base)}, {"MinFLASH", decimal(base)},
                     {"MaxFLASH", decimal(top)},  {"MinFLASH1", "0"},          {"MaxFLASH1", "0"},
                     {"MinFLASH2", "0"},         {"MaxFLASH2", "0"},           {"UseEraseChip", "0"},
                     {"EraseChipTimeout", "0"},  {"FullDownload", "0"},        {"ExecFlashCheck", "1"},
                     {"TimeActiveReset", "100"}};

    Mode1Product() {
        setup.bootRate = 57600;
        setup.kernelRate = 115200;
        setup.flashBase = base;
        setup.ranges = {{base, top}};
        setup.flashFill = 0x00; // not blank: the kernel erases first
    }

    // 4196 bytes: eight pieces of 512 and a tail of 100, so the end is not a whole piece. The
    // stretch from 1024 to 1536 is exactly the third piece.
    static bVect image() { return patternImage(8 * 512 + 100, 1024, 1536); }
};

TEST_F(ServedControllerRun, Mode1DownloadIsWrittenAndCheckedInTheFlash) {
    const Mode1Product product;
    line.controller().setMode1(product.setup);
    const bVect image = Mode1Product::image();
    const bVect kernel = patternImage(600, 0, 0);

    const EndSnapshot end = download(kernel, image, product.params);

    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    // One copy of the state serves all three checks: the kernel in RAM, the image in the flash and
    // the erase count.
    const auto state = line.controller().mode1State();
    EXPECT_EQ(state.bootRom().ram(0, kernel.size()), kernel);
    EXPECT_EQ(state.flash().read(Mode1Product::base, image.size()), image);
    // UseEraseChip is "0" in this product, yet one erase is expected, because the kernel does it
    // itself.
    EXPECT_EQ(state.flash().erases(), 1);
}

namespace {

// The cable pulled at a step of a download: the controller's side of the line
// closes as the step's request arrives.
struct PulledCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    int mode;
    sim::Fault pulledAt;
    const char* failure;
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const PulledCase& c, std::ostream* os) { *os << c.name; }

using sim::FaultKind;
using sim::Request;

// Where nth is given, the line goes at a later request of that kind, so the stage has already had
// successful exchanges when the port is lost.
const PulledCase pulledCases[] = {
    {"Mode0KernelBlock", 0, {.on = Request::BootBlock, .kind = FaultKind::Vanish}, "STR_MSG_BIROM_DOWNLOAD_ERROR"},
    // The next stage's rate cannot be set on a line that is gone; its first command tells.
    {"Mode0StartOfTheKernel", 0, {.on = Request::BootStart, .kind = FaultKind::Vanish},
     "STR_MSG_NO_KERNEL_RESPONSE"},
    {"Mode0ProgramWrite", 0, {.on = Request::KernelWrite, .kind = FaultKind::Vanish, .nth = 3},
     "STR_MSG_NO_KERNEL_RESPONSE"},
    {"Mode1KernelBlock", 1, {.on = Request::Boot1Block, .kind = FaultKind::Vanish, .nth = 2},
     "STR_MSG_DOWNLOAD_KERNEL_ERROR"},
    {"Mode1WriteCommand", 1, {.on = Request::Kernel1WriteCmd, .kind = FaultKind::Vanish, .nth = 2},
     "STR_MSG_WRITE_CMD_ERROR"},
    {"Mode1FlashCheck", 1, {.on = Request::Kernel1Read, .kind = FaultKind::Vanish, .nth = 2},
     "STR_MSG_READ_BLOCK_ERROR!"},
};

// googletest does not allow TEST_F and TEST_P in one suite, so the parameterized cases need a
// class of their own.
class ServedControllerPulled : public ServedControllerRun, public ::testing::WithParamInterface<PulledCase> {};

} // namespace

TEST_P(ServedControllerPulled, EndsAtOnceNamingThePortAndTheReason) {
    const PulledCase& c = GetParam();
    // Makes a vanished controller also close its end of the pseudo-terminal. The engine's side
    // then meets a real system error, whose text is the "Input/output error" expected below.
    line.served.hangUpWhenVanished();
    line.controller().addFault(c.pulledAt);
    // Both products are built, but c.mode picks one of them for the setup as well as for the image
    // and parameters. The two choices must stay in step.
    const Mode0Product mode0;
    const Mode1Product mode1;
    if (c.mode == 0) line.controller().setMode0(mode0.setup);
    else line.controller().setMode1(mode1.setup);

    const EndSnapshot end = c.mode == 0 ? download(patternImage(600, 0, 0), Mode0Product::image(), mode0.params)
                                        : download(patternImage(600, 0, 0), Mode1Product::image(), mode1.params);

    EXPECT_EQ(end.state, DwlState::Failed);
    expectToldLost(end, c.failure, "COM99: the port was lost: Input/output error", readLog());
}

INSTANTIATE_TEST_SUITE_P(Cases, ServedControllerPulled, ::testing::ValuesIn(pulledCases),
                         [](const auto& info) { return std::string(info.param.name); });
