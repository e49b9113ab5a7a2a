// Downloads an application into the simulated mode 0 controller on the real
// clock, with the wire paced at 10 bits a byte, and prints where the time went.
// Usage: mode0_download_bench [image KiB (256)] [baud (115200)]

#include "BenchRun.h"
#include "sim/Controller.h"

#include <cstdio>
#include <cstdlib>

using namespace KELMO::CTRLORB;

namespace {

double wireSeconds(std::size_t bytes, int baud) { return static_cast<double>(bytes) * 10.0 / baud; }

} // namespace

int main(int argc, char** argv) {
    const std::size_t imageKiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int baud = argc > 2 ? std::atoi(argv[2]) : 115200;
    const std::size_t imageSize = imageKiB * 1024;
    const std::uint32_t base = 0x080000;
    const int holdMs = 100;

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

    const bench::RunFigures run = bench::runJob("COM5", kernel, image, params, DwlOp::Download);

    std::size_t sent = 0;
    std::size_t received = 0;
    double wireSent = 0;
    double wireBack = 0;
    double predictedMs = holdMs + 50; // the programming hold and the pause before the kernel rate
    for (const auto& e : controller.exchanges()) {
        const int rate = e.request == sim::Request::Modbus ? sim::modbusBaud : baud;
        sent += e.bytes.size();
        received += e.reply.size();
        wireSent += wireSeconds(e.bytes.size(), rate);
        wireBack += wireSeconds(e.reply.size(), rate);
        // Each exchange is judged at once and then every 10 ms until its reply is in.
        const auto roundTrip = e.dueMs - e.timeMs;
        predictedMs += roundTrip <= 0 ? 0 : static_cast<double>((roundTrip + 9) / 10 * 10);
    }

    std::printf("mode 0 download of %zu KiB (kernel %zu bytes) at %d baud\n", imageKiB, kernel.size(), baud);
    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("  end state               %d (%s)\n", run.state, result.c_str());
    std::printf("  exchanges               %zu\n", controller.exchanges().size());
    std::printf("  wall time               %8.3f s\n", run.wallSeconds);
    std::printf("  wire time, bytes sent   %8.3f s (%zu bytes)\n", wireSent, sent);
    std::printf("  wire time, bytes back   %8.3f s (%zu bytes)\n", wireBack, received);
    std::printf("  polling model predicts  %8.3f s\n", predictedMs / 1000.0);
    std::printf("  worker thread CPU       %8.3f s\n", run.workerCpuSeconds);
    return 0;
}
