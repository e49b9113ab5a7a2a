/*
 * Starts the download engine with one of its images empty and checks that the run fails before the
 * simulated controller sees an event. A test creates a job, waits for its end state and then looks
 * at the result text, the controller's events and the flash counters. An empty application and an
 * empty kernel have their own case tables and suites. The pages operation in mode 2 is the
 * counterpart: it succeeds with the application left empty.
 */
#include "Mode2Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

struct EmptyCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    int mode;
    int op;
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the case.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

// Every operation that sends the application image.
const EmptyCase emptyCases[] = {
    {"ModeZeroDownload", 0, DwlOp::Download},
    {"ModeZeroPages", 0, DwlOp::DownloadZavi},
    {"ModeOneDownload", 1, DwlOp::Download},
    {"ModeOnePages", 1, DwlOp::DownloadZavi},
    {"ModeTwoDownload", 2, DwlOp::Download},
};

// Every operation that loads the kernel.
const EmptyCase emptyKernelCases[] = {
    {"ModeZeroDownload", 0, DwlOp::Download}, {"ModeZeroPages", 0, DwlOp::DownloadZavi},
    {"ModeOneDownload", 1, DwlOp::Download},  {"ModeOnePages", 1, DwlOp::DownloadZavi},
    {"ModeOneUpload", 1, DwlOp::Upload},
};

class EmptyApplication : public LogFixture, public ::testing::WithParamInterface<EmptyCase> {
protected:
    // Old data in flash: mode 1 would erase it after its blank check.
    void play(int mode) {
        sim::Mode0Setup mode0;
        mode0.flashFill = 0x00;
        sim::Mode1Setup mode1;
        mode1.flashFill = 0x00;
        // 0x8000 and 0x8400 are 32768 and 33792, the MinFLASH and MaxFLASH the tests pass to the
        // job.
        mode1.ranges = {{0x8000, 0x8400}};
        if (mode == 0) controller.setMode0(mode0);
        if (mode == 1) controller.setMode1(mode1);
        if (mode == 2) controller.setMode2({});
    }
    // Erases are checked as well as writes, because an erase alone would already lose the old
    // data. For mode 2 neither branch applies and nothing is checked here.
    void expectFlashUntouched(int mode) {
        if (mode == 0) {
            EXPECT_EQ(controller.flash().erases(), 0);
            EXPECT_TRUE(controller.flash().writes().empty());
        }
        if (mode == 1) {
            EXPECT_EQ(controller.mode1State().flash().erases(), 0);
            EXPECT_TRUE(controller.mode1State().flash().writes().empty());
        }
    }

    // The order of these members matters. Destruction runs backwards, so the guard shuts the
    // engine down while the controller and the installed clock still exist.
    WatchingClock clock{1000};
    platform::ScopedClock installed{clock};
    sim::Controller controller{5};
    EngineRunGuard guard;
};

// A fixture type of its own lets the kernel tests run over their own case table while sharing the
// setup.
class EmptyKernel : public EmptyApplication {};

class EmptyApplicationPages : public Mode2Fixture {};

} // namespace

TEST_P(EmptyApplication, IsRefusedBeforeAnyPortOpens) {
    const EmptyCase& c = GetParam();
    play(c.mode);
    const DwlParams params{{"DownloadMode", KELMO::Str(c.mode)}, {"MinFLASH", "32768"}, {"MaxFLASH", "33792"},
                           {"prgPath", "/line/app.pxdb"}};
    // The kernel, or in mode 2 the pages, are there: only the application is missing.
    new DwlOrb("COM5", bVect(300, 0x5A), {}, params, c.op, false);
    const EndSnapshot end = waitForEnd();

    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "The application file is empty: /line/app.pxdb");
    // The phase begins with "Finished" for a failed run too, so the state has to be asked to tell
    // the outcomes apart.
    EXPECT_EQ(end.phase, "Finished: The application file is empty: /line/app.pxdb");
    // The snapshot reads the registration after it has seen the end state, so the engine must have
    // unregistered by then.
    EXPECT_FALSE(end.registered);
    EXPECT_TRUE(controller.events().empty()) << "no port was opened, not even for the identity";
    expectFlashUntouched(c.mode);
    EXPECT_NE(readLog().find("The application file is empty: /line/app.pxdb"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyApplication, ::testing::ValuesIn(emptyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel of 0 bytes is no kernel, refused as the window refuses one it cannot read.
TEST_P(EmptyKernel, IsRefusedBeforeAnyPortOpens) {
    const EmptyCase& c = GetParam();
    play(c.mode);
    const DwlParams params{{"DownloadMode", KELMO::Str(c.mode)}, {"MinFLASH", "32768"}, {"MaxFLASH", "33792"},
                           {"prgPath", dir.file("app.pxdb")}};
    // Here the first image is empty and the second holds 300 bytes, so the refusal can only be
    // about the kernel.
    new DwlOrb("COM5", {}, bVect(300, 0x5A), params, c.op, false);
    const EndSnapshot end = waitForEnd();

    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, "STR_MSG_CANNOT_READ_KERNEL!");
    EXPECT_FALSE(end.succeeded);
    EXPECT_TRUE(controller.events().empty()) << "no port was opened, not even for the identity";
    expectFlashUntouched(c.mode);
    // A refused run must not leave a file at prgPath, whatever the operation was.
    EXPECT_FALSE(std::filesystem::exists(dir.file("app.pxdb")));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyKernel, ::testing::ValuesIn(emptyKernelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmptyApplicationPages, ModeTwoPagesGoWhateverTheApplicationHolds) {
    const bVect pages(1500, 0x37);
    const EndSnapshot end = download(pages, {}, DwlOp::DownloadZavi);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(controller.shellRecord().kept.at(sim::ShellFile::Pages), pages);
}
