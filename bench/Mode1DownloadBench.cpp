// Downloads and verifies an application on the simulated mode 1 controller on
// the real clock, with the wire paced at 10 bits a byte, and prints where the
// time went in the kernel load, the writing and the verifying.
// Usage: mode1_download_bench [image KiB (256)] [baud (115200)]

#include "BenchArguments.h"
#include "BenchRun.h"
#include "PhaseFigures.h"
#include "ProgramTexts.h"
#include "ctrlOrb/EngineTexts.h"
#include "texts/Commonlangstr.h"
#include "sim/Controller.h"

#include <cstdio>
#include <cstdlib>

using namespace KELMO::CTRLORB;

int main(int argc, char** argv) {
    const std::uint32_t flashStart = 0x10000;
    // Flash addresses have three bytes: the image ends at 16 MiB at the latest.
    const auto arguments = bench::readArguments(
        argc, argv, {{"image KiB", 256, 1, (0x1000000 - flashStart) / 1024}, {"baud", 115200, 300, 4000000}});
    if (!arguments) return bench::usageStatus;
    const std::size_t imageKiB = static_cast<std::size_t>((*arguments)[0]);
    const int baud = static_cast<int>((*arguments)[1]);
    const std::size_t imageSize = imageKiB * 1024;
    const bench::ProgramTexts texts;

    sim::Controller controller(5);
    sim::Mode1Setup setup;
    setup.bootRate = baud;
    setup.kernelRate = baud;
    setup.flashBase = flashStart;
    setup.ranges = {{flashStart, static_cast<std::uint32_t>(flashStart + imageSize)}};
    controller.setMode1(setup);
    controller.setPacing({1, true});

    bVect kernel(4096);
    for (std::size_t i = 0; i < kernel.size(); ++i) kernel[i] = static_cast<unsigned char>(i * 13);
    bVect image(imageSize);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0x7F);

    const KELMO::Str start(static_cast<int>(flashStart));
    const KELMO::Str end(static_cast<int>(flashStart + imageSize));
    DwlParams params{{"DownloadMode", "1"},   {"PrgModeNumLine", "0"},       {"TimeActiveReset", "100"},
                     {"BIROMRate", KELMO::Str(baud)}, {"KernelRate", KELMO::Str(baud)}, {"InitRam", "0x0200"},
                     {"FlashBaseAddr", start}, {"MinFLASH", start},          {"MaxFLASH", end},
                     {"MinFLASH1", "0"},       {"MaxFLASH1", "0"},           {"MinFLASH2", "0"},
                     {"MaxFLASH2", "0"},       {"FullDownload", "1"},        {"ExecFlashCheck", "1"}};

    const bench::RunFigures run =
        bench::runJob("COM5", kernel, image, params, DwlOp::Download,
                      {&KELMO::STR_MSG_CONNECTING, &STR_MSG_WRITING_BLOCK, &STR_MSG_READING_BLOCK});

    bench::Phase boot;
    bench::Phase write;
    bench::Phase verify;
    for (const auto& e : controller.exchanges()) {
        switch (e.request) {
        case sim::Request::Kernel1WriteCmd:
        case sim::Request::Kernel1Data: write.add(e, baud); break;
        case sim::Request::Kernel1Read: verify.add(e, baud); break;
        case sim::Request::Modbus: break;
        // The kernel gets 50 ms before the kernel rate is set, and 10 ms after its handshake.
        case sim::Request::Boot1Jump: boot.addPaused(e, baud, 50); break;
        case sim::Request::Kernel1Handshake: boot.addPaused(e, baud, 10); break;
        default: boot.add(e, baud); break;
        }
    }

    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("mode 1 download and verify of %zu KiB (kernel %zu bytes) at %d baud\n", imageKiB, kernel.size(), baud);
    std::printf("  end state                 %d (%s)\n", run.state, result.c_str());
    bench::print("kernel load (boot ROM, handshake, blank check)", boot, bench::phaseCpu(run, 0));
    bench::print("writing", write, bench::phaseCpu(run, 1));
    bench::print("verifying", verify, bench::phaseCpu(run, 2));
    bench::printRun(run.wallSeconds, run.workerCpuSeconds);
    return 0;
}
