#pragma once

#include "EngineRun.h"

#include "foundation/tests/LogFixture.h"
#include "sim/Controller.h"

#include <atomic>
#include <functional>
#include <regex>

namespace ctrlorb_testing {

// Virtual time like platform::VirtualClock, with a look at every sleep of the
// engine: tests use it to act at an exact point of a transfer.
class WatchingClock final : public platform::Clock {
public:
    explicit WatchingClock(std::int64_t startMs) : now(startMs) {}
    std::int64_t nowMs() override { return now.load(); }
    void sleepMs(std::int64_t ms) override {
        if (ms > 0) now.fetch_add(ms);
        if (onSleep) onSleep();
        std::this_thread::yield();
    }
    // Set before the engine starts.
    std::function<void()> onSleep;

private:
    std::atomic<std::int64_t> now;
};

// Whatever the outcome, a run leaves the controller in run mode with the port closed.
inline void expectReleased(const sim::Controller& controller) {
    EXPECT_EQ(controller.mode(), sim::Mode::Run);
    const auto events = controller.events();
    EXPECT_FALSE(events.empty());
    if (!events.empty()) {
        EXPECT_EQ(events.back().event.kind, platform::PortEvent::Kind::Close);
    }
}

inline const std::regex downloadOk("STR_MSG_DOWNLOAD_OK \nElapsed Time: [0-9]+ min and [0-9]+ sec!");

// A mode 0 controller on COM5 and the parameters the window would pass for it.
class Mode0Fixture : public LogFixture {
protected:
    static constexpr std::uint32_t base = 0x080000;

    Mode0Fixture() {
        setup.bootRate = 9600;
        setup.kernelRate = 115200;
        setup.frameSize = 140;
        setup.flashBase = base;
        setup.blocks = {{0, 0x1000}, {0x4000, 0x800}, {0x8000, 0x2000}};
        setup.flashFill = 0xFF;
        params = {{"DownloadMode", "0"},  {"BIROMRate", "9600"},    {"KernelRate", "115200"},
                  {"InitRam", "0x2000"},   {"FlashBaseAddr", "524288"}, {"UseEraseChip", "1"},
                  {"EraseChipTimeout", "20000"}, {"FullDownload", "0"}, {"TimeActiveReset", "100"}};
        setBlocks(setup.blocks);
    }

    void setBlocks(const std::vector<sim::FlashBlock>& blocks) {
        setup.blocks = blocks;
        params["FlashBlocks"] = KELMO::Str(static_cast<int>(blocks.size()));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            params["From" + KELMO::Str(static_cast<int>(i))] = KELMO::Str(static_cast<int>(blocks[i].from));
            params["Length" + KELMO::Str(static_cast<int>(i))] = KELMO::Str(static_cast<int>(blocks[i].length));
        }
    }

    EndSnapshot download(const bVect& kernel, const bVect& program, int op = KELMO::CTRLORB::DwlOp::Download) {
        controller.setMode0(setup);
        new KELMO::CTRLORB::DwlOrb("COM5", kernel, program, params, op, false);
        EndSnapshot end = waitForEnd();
        expectReleased(controller);
        return end;
    }

    // The image as the blocks should hold it: laid block after block, the rest erased.
    std::vector<bVect> expectedBlocks(const bVect& image) const {
        std::vector<bVect> out;
        std::size_t q = 0;
        for (const auto& b : setup.blocks) {
            bVect content(b.length, 0xFF);
            for (std::size_t i = 0; i < b.length && q < image.size(); ++i) content[i] = image[q++];
            out.push_back(content);
        }
        return out;
    }

    int count(sim::Request request) const {
        int n = 0;
        for (const auto& e : controller.exchanges()) n += e.request == request;
        return n;
    }

    WatchingClock clock{1000};
    platform::ScopedClock installed{clock};
    sim::Controller controller{5};
    EngineRunGuard guard;
    sim::Mode0Setup setup;
    KELMO::CTRLORB::DwlParams params;
    // The least a kernel holds, for the cases about the flash: an empty one is refused.
    const bVect oneByteKernel{0x4B};
};

// A deterministic image: a counting pattern with erased (0xFF) stretches.
inline bVect patternImage(std::size_t size, std::size_t erasedFrom, std::size_t erasedTo) {
    bVect image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = (i >= erasedFrom && i < erasedTo) ? 0xFF : static_cast<unsigned char>((i * 7 + i / 256) & 0x7F);
    return image;
}

} // namespace ctrlorb_testing
