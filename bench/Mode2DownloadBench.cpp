// Downloads an application into the simulated mode 2 controller on the real
// clock, with the wire paced at 10 bits a byte at the shell's 921600 baud, then
// uploads it again, and prints each block transfer apart from the run's fixed
// waits, against the wire time and the engine's polling model.
// Usage: mode2_download_bench [image KiB (1024)]

#include "BenchRun.h"
#include "sim/Controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace KELMO::CTRLORB;

namespace {

constexpr int baud = sim::Shell::baud;

double wireSeconds(std::size_t bytes) { return static_cast<double>(bytes) * 10.0 / baud; }

// A round trip as the engine sees it: judged pollMs after firstLookMs, then every pollMs.
double polledMs(std::int64_t roundTripMs, std::int64_t firstLookMs, std::int64_t pollMs) {
    const std::int64_t late = std::max<std::int64_t>(roundTripMs - firstLookMs, 0);
    return static_cast<double>(firstLookMs + (late + pollMs - 1) / pollMs * pollMs);
}

struct Blocks {
    std::size_t count = 0;
    std::size_t dataBytes = 0;
    double transferMs = 0; // from the first block's request to the end of the last
    double modelMs = 0;    // what the polling model predicts for the same blocks
};

void print(const char* what, const Blocks& b, const bench::RunFigures& run) {
    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    const double wire = wireSeconds(b.dataBytes);
    std::printf("  %s\n", what);
    std::printf("    end state               %d (%s; %s)\n", run.state, result.c_str(), dwlPhaseText.get().c_str());
    std::printf("    blocks                  %zu (%zu data bytes)\n", b.count, b.dataBytes);
    std::printf("    wall time               %8.3f s\n", run.wallSeconds);
    std::printf("    fixed waits and rest    %8.3f s\n", run.wallSeconds - b.transferMs / 1000.0);
    std::printf("    block transfer          %8.3f s\n", b.transferMs / 1000.0);
    std::printf("    wire time of the data   %8.3f s (%.0f%% of the transfer)\n", wire,
                b.transferMs > 0 ? 100.0 * wire * 1000.0 / b.transferMs : 0.0);
    std::printf("    polling model predicts  %8.3f s (%.0f%% of line rate)\n", b.modelMs / 1000.0,
                b.modelMs > 0 ? 100.0 * wire * 1000.0 / b.modelMs : 0.0);
    std::printf("    worker thread CPU       %8.3f s\n", run.workerCpuSeconds);
}

// The download's blocks are the requests the shell answered with "*" alone. Each
// is judged at once, then every 10 ms until its count is in; then a 5 ms pause.
Blocks downloadBlocks(const std::vector<sim::Exchange>& exchanges) {
    constexpr int pauseMs = 5;
    Blocks b;
    std::int64_t firstMs = -1;
    for (const auto& e : exchanges) {
        const bool ack = !e.reply.empty() &&
                         std::all_of(e.reply.begin(), e.reply.end(), [](unsigned char c) { return c == '*'; });
        if (!ack) continue;
        ++b.count;
        b.dataBytes += e.bytes.size();
        const double blockMs = polledMs(e.dueMs - e.timeMs, 0, 10) + pauseMs;
        b.modelMs += blockMs;
        if (firstMs < 0) firstMs = e.timeMs;
        b.transferMs = static_cast<double>(e.timeMs - firstMs) + blockMs;
    }
    return b;
}

// The upload's blocks are the application's block requests. Each reply is first
// looked at 100 ms after its request, then every 50 ms until it is whole.
Blocks uploadBlocks(const std::vector<sim::Exchange>& exchanges) {
    const std::string request = "getApplication 1,1000\r";
    constexpr std::size_t framing = 23 + 3; // the echo line and the 3 trailing bytes
    Blocks b;
    std::int64_t firstMs = -1;
    for (const auto& e : exchanges) {
        if (std::string(e.bytes.begin(), e.bytes.end()) != request) continue;
        ++b.count;
        b.dataBytes += e.reply.size() > framing ? e.reply.size() - framing : 0;
        const double blockMs = polledMs(e.dueMs - e.timeMs, 100, 50);
        b.modelMs += blockMs;
        if (firstMs < 0) firstMs = e.timeMs;
        b.transferMs = static_cast<double>(e.timeMs - firstMs) + blockMs;
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t imageKiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t imageSize = imageKiB * 1024;

    sim::Controller controller(5);
    sim::Mode2Setup setup;
    // Pages written before: the upload reads them after the application.
    setup.stored[sim::ShellFile::Pages] = bVect(4096, 0x5A);
    controller.setMode2(setup);
    controller.setPacing({1, true});

    bVect image(imageSize);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    DwlParams params{{"DownloadMode", "2"}, {"TimeActiveReset", "100"}};

    std::printf("mode 2 download and upload of %zu KiB at %d baud\n", imageKiB, baud);
    const bench::RunFigures download = bench::runJob("COM1", {}, image, params, DwlOp::Download);
    const std::size_t downloadExchanges = controller.exchanges().size();
    print("download", downloadBlocks(controller.exchanges()), download);

    std::string folder = (std::filesystem::temp_directory_path() / "mode2-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string path = folder + "/app.pxdb";
    params["prgPath"] = path;
    const bench::RunFigures upload = bench::runJob("COM1", {}, {}, params, DwlOp::Upload);
    const auto all = controller.exchanges();
    print("upload", uploadBlocks({all.begin() + static_cast<std::ptrdiff_t>(downloadExchanges), all.end()}), upload);
    KELMO::Str uploaded;
    const bool same = uploaded.readFile(path) && bVect(uploaded.begin(), uploaded.end()) == image;
    std::printf("    the file read back is %s\n", same ? "the one downloaded" : "NOT the one downloaded");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
