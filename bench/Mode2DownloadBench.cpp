// Downloads an application into the simulated mode 2 controller on the real
// clock, with the wire paced at 10 bits a byte at the shell's 921600 baud, and
// prints the block transfer apart from the run's fixed waits.
// Usage: mode2_download_bench [image KiB (1024)]

#include "BenchRun.h"
#include "sim/Controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace KELMO::CTRLORB;

namespace {

bool isAcknowledgement(const sim::Exchange& e) {
    return !e.reply.empty() && std::all_of(e.reply.begin(), e.reply.end(), [](unsigned char b) { return b == '*'; });
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t imageKiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t imageSize = imageKiB * 1024;
    const int baud = sim::Shell::baud;
    const int blockPauseMs = 5;

    sim::Controller controller(5);
    controller.setMode2(sim::Mode2Setup{});
    controller.setPacing({1, true});

    bVect image(imageSize);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    const DwlParams params{{"DownloadMode", "2"}, {"TimeActiveReset", "100"}};

    const bench::RunFigures run = bench::runJob("COM1", {}, image, params, DwlOp::Download);

    // The blocks are the requests the shell answered with "*" alone.
    std::vector<sim::Exchange> blocks;
    for (const auto& e : controller.exchanges())
        if (isAcknowledgement(e)) blocks.push_back(e);
    double wire = 0;
    double predictedMs = 0;
    std::size_t sent = 0;
    for (const auto& b : blocks) {
        sent += b.bytes.size();
        wire += static_cast<double>(b.bytes.size()) * 10.0 / baud;
        // Judged at once, then every 10 ms until the count is in; then the pause.
        const auto roundTrip = b.dueMs - b.timeMs;
        predictedMs += static_cast<double>((std::max<std::int64_t>(roundTrip, 0) + 9) / 10 * 10 + blockPauseMs);
    }
    // From the first block's write to the end of the last one (its reply, the poll that sees it, the pause).
    double transferMs = 0;
    if (!blocks.empty()) {
        const auto& last = blocks.back();
        const auto lastRoundTrip = (std::max<std::int64_t>(last.dueMs - last.timeMs, 0) + 9) / 10 * 10;
        transferMs = static_cast<double>(last.timeMs - blocks.front().timeMs + lastRoundTrip + blockPauseMs);
    }

    const double wall = run.wallSeconds;
    std::printf("mode 2 download of %zu KiB at %d baud\n", imageKiB, baud);
    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("  end state               %d (%s; %s)\n", run.state, result.c_str(), dwlPhaseText.get().c_str());
    std::printf("  blocks                  %zu (%zu bytes)\n", blocks.size(), sent);
    std::printf("  wall time               %8.3f s\n", wall);
    std::printf("  fixed waits and rest    %8.3f s\n", wall - transferMs / 1000.0);
    std::printf("  block transfer          %8.3f s\n", transferMs / 1000.0);
    std::printf("  wire time of the data   %8.3f s (%.0f%% of the transfer)\n", wire,
                transferMs > 0 ? 100.0 * wire * 1000.0 / transferMs : 0.0);
    std::printf("  polling model predicts  %8.3f s (%.0f%% of line rate)\n", predictedMs / 1000.0,
                predictedMs > 0 ? 100.0 * wire * 1000.0 / predictedMs : 0.0);
    std::printf("  worker thread CPU       %8.3f s\n", run.workerCpuSeconds);
    return 0;
}
