// Downloads an application into the simulated mode 2 controller on the real
// clock, with the wire paced at 10 bits a byte at the shell's 921600 baud, then
// uploads it again, and prints each block transfer apart from the run's other
// steps, against the wire time and the polling model.
// Usage: mode2_download_bench [image KiB (1024)]

#include "BenchArguments.h"
#include "BenchRun.h"
#include "PhaseFigures.h"
#include "ProgramTexts.h"
#include "ctrlOrb/EngineTexts.h"
#include "sim/Controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace KELMO::CTRLORB;

namespace {

constexpr int baud = sim::Shell::baud;

void printEnd(const bench::RunFigures& run) {
    KELMO::Str result = dwlResultText.get();
    result.replaceAll("\n", " / ");
    std::printf("  end state                 %d (%s; %s)\n", run.state, result.c_str(), dwlPhaseText.get().c_str());
}

// The download's blocks are the requests the shell answered with "*" alone. The
// engine pauses 5 ms after each; the polling model judged each at once, then every 10 ms.
bench::Phase downloadBlocks(const std::vector<sim::Exchange>& exchanges) {
    constexpr int pauseMs = 5;
    bench::Phase blocks;
    for (const auto& e : exchanges) {
        const bool ack = !e.reply.empty() &&
                         std::all_of(e.reply.begin(), e.reply.end(), [](unsigned char c) { return c == '*'; });
        if (ack) blocks.addPaused(e, baud, pauseMs);
    }
    return blocks;
}

// The upload's blocks are the application's block requests. The engine waits
// 100 ms from each before it looks, the reply coming in meanwhile; the polling
// model looked then, and every 50 ms.
bench::Phase uploadBlocks(const std::vector<sim::Exchange>& exchanges) {
    const std::string request = "getApplication 1,1000\r";
    constexpr int waitMs = 100;
    bench::Phase blocks;
    for (const auto& e : exchanges) {
        if (std::string(e.bytes.begin(), e.bytes.end()) != request) continue;
        blocks.addWaited(e, baud, waitMs, bench::polledMs(static_cast<double>(e.dueMs - e.timeMs), waitMs, 50));
    }
    return blocks;
}

} // namespace

int main(int argc, char** argv) {
    const auto arguments = bench::readArguments(argc, argv, {{"image KiB", 1024, 1, 16384}});
    if (!arguments) return bench::usageStatus;
    const std::size_t imageKiB = static_cast<std::size_t>((*arguments)[0]);
    const std::size_t imageSize = imageKiB * 1024;
    const bench::ProgramTexts texts;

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
    std::printf("download\n");
    const bench::RunFigures download = bench::runJob("COM1", {}, image, params, DwlOp::Download,
                                                     {&STR_MSG_WRITING_BLOCK, &STR_MSG_CHECKING_DOWNLOADED_FILE});
    const std::size_t downloadExchanges = controller.exchanges().size();
    printEnd(download);
    bench::print("blocks", downloadBlocks(controller.exchanges()), bench::phaseCpu(download, 0));
    bench::printRun(download.wallSeconds, download.workerCpuSeconds);

    std::string folder = (std::filesystem::temp_directory_path() / "mode2-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string path = folder + "/app.pxdb";
    params["prgPath"] = path;
    std::printf("upload\n");
    const bench::RunFigures upload =
        bench::runJob("COM1", {}, {}, params, DwlOp::Upload, {&STR_MSG_READING_BLOCK, &STR_MSG_UPLOADING_ZAVI_FILE});
    const auto all = controller.exchanges();
    printEnd(upload);
    bench::print("application blocks", uploadBlocks({all.begin() + static_cast<std::ptrdiff_t>(downloadExchanges), all.end()}),
                 bench::phaseCpu(upload, 0));
    bench::printRun(upload.wallSeconds, upload.workerCpuSeconds);
    KELMO::Str uploaded;
    const bool same = uploaded.readFile(path) && bVect(uploaded.begin(), uploaded.end()) == image;
    std::printf("  the file read back is %s\n", same ? "the one downloaded" : "NOT the one downloaded");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
