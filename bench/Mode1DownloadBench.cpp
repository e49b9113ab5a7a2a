// Downloads and verifies an application on the simulated mode 1 controller on
// the real clock, with the wire paced at 10 bits a byte, and prints where the
// time went in the writing and in the verifying phase.
// Usage: mode1_download_bench [image KiB (256)] [baud (115200)]

#include "CpuTime.h"

#include "ctrlOrb/DwlOrb.h"
#include "ctrlOrb/DwlStatus.h"
#include "ctrlOrb/EngineTexts.h"
#include "sim/Controller.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace KELMO::CTRLORB;
using bench::cpuSeconds;

namespace {

double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// One phase as the wire saw it.
struct Phase {
    std::size_t exchanges = 0;
    std::size_t sent = 0;
    std::size_t received = 0;
    double pollingModelMs = 0;
};

// Each exchange is judged at once and then every 10 ms until its reply is in.
void add(Phase& phase, const sim::Exchange& e) {
    ++phase.exchanges;
    phase.sent += e.bytes.size();
    phase.received += e.reply.size();
    const auto roundTrip = e.dueMs - e.timeMs;
    phase.pollingModelMs += roundTrip <= 0 ? 0 : static_cast<double>((roundTrip + 9) / 10 * 10);
}

void print(const char* name, const Phase& p, double wall, double cpu, std::size_t payload, int baud) {
    const double lineRate = baud / 10.0; // bytes a second
    const double wire = static_cast<double>(p.sent + p.received) / lineRate;
    const double model = p.pollingModelMs / 1000.0;
    // The payload over a time, as a share of what the line could carry in it.
    auto share = [&](double time) { return time > 0 ? 100.0 * static_cast<double>(payload) / lineRate / time : 0.0; };
    std::printf("  %s: %zu exchanges, %zu bytes sent, %zu back\n", name, p.exchanges, p.sent, p.received);
    std::printf("    wall time               %8.3f s (%5.1f %% of line rate)\n", wall, share(wall));
    std::printf("    wire time               %8.3f s\n", wire);
    std::printf("    polling model predicts  %8.3f s (%5.1f %% of line rate)\n", model, share(model));
    std::printf("    worker thread CPU       %8.3f s\n", cpu);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t imageKiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int baud = argc > 2 ? std::atoi(argv[2]) : 115200;
    const std::size_t imageSize = imageKiB * 1024;
    const std::uint32_t flashStart = 0x10000;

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

    // The main thread watches the phase text to split the run; the rest of the
    // process's CPU time is the worker's.
    const double mainCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    auto workerCpu = [&] {
        return (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu0);
    };
    const auto wall0 = std::chrono::steady_clock::now();
    new DwlOrb("COM5", kernel, image, params, DwlOp::Download, false);
    auto writing = wall0;
    auto verifying = wall0;
    double cpuWriting = 0;
    double cpuVerifying = 0;
    bool inWriting = false;
    bool inVerifying = false;
    int state = DwlState::Idle;
    while ((state = dwlState.load(std::memory_order_acquire)) < DwlState::Finished) {
        const KELMO::Str phase = dwlPhaseText.get();
        if (!inWriting && phase.rfind(STR_MSG_WRITING_BLOCK, 0) == 0) {
            inWriting = true;
            writing = std::chrono::steady_clock::now();
            cpuWriting = workerCpu();
        }
        if (!inVerifying && phase.rfind(STR_MSG_READING_BLOCK, 0) == 0) {
            inVerifying = true;
            verifying = std::chrono::steady_clock::now();
            cpuVerifying = workerCpu();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto wall1 = std::chrono::steady_clock::now();
    shutdownDwlEngine(10000);
    const double cpuEnd = workerCpu();

    Phase boot;
    Phase write;
    Phase verify;
    for (const auto& e : controller.exchanges()) {
        switch (e.request) {
        case sim::Request::Kernel1WriteCmd:
        case sim::Request::Kernel1Data: add(write, e); break;
        case sim::Request::Kernel1Read: add(verify, e); break;
        case sim::Request::Modbus: break;
        default: add(boot, e); break;
        }
    }

    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("mode 1 download and verify of %zu KiB (kernel %zu bytes) at %d baud\n", imageKiB, kernel.size(), baud);
    std::printf("  end state                 %d (%s)\n", state, result.c_str());
    std::printf("  wall time in all         %8.3f s\n", seconds(wall0, wall1));
    print("kernel load (from the start: identity read, lines, boot ROM, handshake, blank check)", boot,
          seconds(wall0, writing), cpuWriting, kernel.size(), baud);
    print("writing", write, seconds(writing, verifying), cpuVerifying - cpuWriting, imageSize, baud);
    print("verifying", verify, seconds(verifying, wall1), cpuEnd - cpuVerifying, imageSize, baud);
    return 0;
}
