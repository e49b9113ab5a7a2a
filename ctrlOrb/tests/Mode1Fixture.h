#pragma once

#include "Mode0Fixture.h"

#include "sim/Controller.h"

#include <array>
#include <memory>

namespace ctrlorb_testing {

// A download mode 1 controller on COM5 and the parameters the window would pass for it.
class Mode1Fixture : public LogFixture {
protected:
    static constexpr std::uint32_t base = 0x8000;

    Mode1Fixture() {
        setup.bootRate = 38400;
        setup.kernelRate = 115200;
        setup.flashBase = base;
        params = {{"DownloadMode", "1"},      {"PrgModeNumLine", "0"},  {"TimeActiveReset", "100"},
                  {"BIROMRate", "38400"},      {"KernelRate", "115200"}, {"InitRam", "0x0200"},
                  {"FlashBaseAddr", "32768"},  {"UseEraseChip", "0"},    {"EraseChipTimeout", "0"},
                  {"FullDownload", "0"},       {"ExecFlashCheck", "0"}};
        setRanges({{{0x8000, 0x8300}, {0x20000, 0x21000}, {0, 0}}});
    }

    // The three ranges as the window writes them; the controller has flash behind every non-empty one.
    void setRanges(const std::array<sim::FlashRange, 3>& ranges) {
        setup.ranges.clear();
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            const KELMO::Str suffix = r == 0 ? KELMO::Str() : KELMO::Str(static_cast<int>(r));
            params["MinFLASH" + suffix] = KELMO::Str(static_cast<unsigned>(ranges[r].min));
            params["MaxFLASH" + suffix] = KELMO::Str(static_cast<unsigned>(ranges[r].max));
            if (ranges[r].max > ranges[r].min) setup.ranges.push_back(ranges[r]);
        }
    }

    // One run; a fresh controller (new flash, as the setup says) unless keepController.
    EndSnapshot run(const bVect& kernel, const bVect& program, int op = KELMO::CTRLORB::DwlOp::Download,
                    bool keepController = false) {
        if (!keepController) controller.setMode1(setup);
        new KELMO::CTRLORB::DwlOrb("COM5", kernel, program, params, op, false);
        EndSnapshot end = waitForEnd();
        expectReleased(controller);
        return end;
    }

    // An upload into a file of the test's folder; the file's bytes, or nothing when it was not written.
    std::unique_ptr<bVect> upload(EndSnapshot& end, bool keepController = true) {
        const std::string path = dir.file("upload.bin");
        std::remove(path.c_str());
        params["prgPath"] = path;
        end = run(kernelImage, {}, KELMO::CTRLORB::DwlOp::Upload, keepController);
        KELMO::Str content;
        if (!content.readFile(path)) return nullptr;
        return std::make_unique<bVect>(content.begin(), content.end());
    }

    int count(sim::Request request) const {
        int n = 0;
        for (const auto& e : controller.exchanges()) n += e.request == request;
        return n;
    }

    // The addresses named by every request of that kind, in order.
    std::vector<std::uint32_t> addresses(sim::Request request) const {
        std::vector<std::uint32_t> out;
        for (const auto& e : controller.exchanges())
            if (e.request == request) out.push_back(e.bytes[1] | e.bytes[2] << 8 | e.bytes[3] << 16);
        return out;
    }

    WatchingClock clock{1000};
    platform::ScopedClock installed{clock};
    sim::Controller controller{5};
    EngineRunGuard guard;
    sim::Mode1Setup setup;
    KELMO::CTRLORB::DwlParams params;
    bVect kernelImage = patternImage(600, 0, 0);
};

inline const std::regex uploadOk("STR_MSG_UPLOAD_OK \nElapsed Time: [0-9]+ min and [0-9]+ sec!");

} // namespace ctrlorb_testing
