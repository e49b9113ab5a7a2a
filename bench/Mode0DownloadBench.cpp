// Downloads an application into the simulated mode 0 controller on the real
// clock, with the wire paced at 10 bits a byte, and prints where the time went
// in the kernel load and in the writing.
// Usage: mode0_download_bench [image KiB (256)] [baud (115200)]

#include "BenchArguments.h"
#include "BenchRun.h"
#include "PhaseFigures.h"
#include "ProgramTexts.h"
#include "ctrlOrb/EngineTexts.h"
#include "sim/Controller.h"

#include <cstdio>
#include <cstdlib>

using namespace KELMO::CTRLORB;

int main(int argc, char** argv) {
    const std::uint32_t base = 0x080000;
    // Flash addresses have three bytes: the image ends at 16 MiB at the latest.
    const auto arguments = bench::readArguments(argc, argv, {{"image KiB", 256, 1, (0x1000000 - base) / 1024},
                                                             {"baud", 115200, 300, 4000000}});
    if (!arguments) return bench::usageStatus;
    const std::size_t imageKiB = static_cast<std::size_t>((*arguments)[0]);
    const int baud = static_cast<int>((*arguments)[1]);
    const std::size_t imageSize = imageKiB * 1024;
    const int holdMs = 100;
    const bench::ProgramTexts texts;

    sim::Controller controller(5);
    sim::Mode0Setup setup;
    setup.bootRate = baud;
    setup.kernelRate = baud;
    setup.frameSize = 255;
    setup.flashBase = base;
    setup.blocks = {{0, static_cast<std::uint32_t>(imageSize)}};
    controller.setMode0(setup);
    controller.setPacing({1, true});

    bVect kernel(4096);
    for (std::size_t i = 0; i < kernel.size(); ++i) kernel[i] = static_cast<unsigned char>(i * 13);
    bVect image(imageSize);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0x7F);

    DwlParams params{{"DownloadMode", "0"},      {"BIROMRate", KELMO::Str(baud)}, {"KernelRate", KELMO::Str(baud)},
                     {"InitRam", "0x1000"},      {"FlashBaseAddr", KELMO::Str(static_cast<int>(base))},
                     {"FlashBlocks", "1"},       {"From0", "0"}, {"Length0", KELMO::Str(static_cast<int>(imageSize))},
                     {"UseEraseChip", "1"},      {"EraseChipTimeout", "20000"}, {"FullDownload", "1"},
                     {"TimeActiveReset", KELMO::Str(holdMs)}};

    const bench::RunFigures run = bench::runJob("COM5", kernel, image, params, DwlOp::Download,
                                                {&STR_MSG_DONLOADING_KERNEL, &STR_MSG_WRITING_BLOCK});

    bench::Phase kernelLoad;
    bench::Phase writing;
    for (const auto& e : controller.exchanges()) {
        if (e.request == sim::Request::KernelWrite) {
            writing.add(e, baud);
        } else if (e.request == sim::Request::BootStart) {
            kernelLoad.addPaused(e, baud, 50); // the kernel is given 50 ms before the kernel rate is set
        } else if (e.request != sim::Request::Modbus) {
            kernelLoad.add(e, baud);
        }
    }

    std::printf("mode 0 download of %zu KiB (kernel %zu bytes) at %d baud\n", imageKiB, kernel.size(), baud);
    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("  end state                 %d (%s)\n", run.state, result.c_str());
    bench::print("kernel load (boot ROM, information, erase)", kernelLoad, bench::phaseCpu(run, 0));
    bench::print("writing", writing, bench::phaseCpu(run, 1));
    bench::printRun(run.wallSeconds, run.workerCpuSeconds);
    return 0;
}
