#include "Mode2Fixture.h"

#include "foundation/Exceptions.h"
#include "platform/tests/FullDisk.h"
#include "platform/tests/OtherUser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

using K = sim::ShellFaultKind;

const char* const sizeError = "STR_MSG_UPLOADING_ERROR: STR_MSG_SIZE_ERROR";

bVect image(std::size_t size, unsigned seed) {
    bVect bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * seed + i / 251);
    return bytes;
}

bVect bytesOf(const std::string& s) { return bVect(s.begin(), s.end()); }

bVect fileBytes(const std::string& path) {
    KELMO::Str text;
    if (!text.readFile(path)) return {};
    return bVect(text.begin(), text.end());
}

// What one read-back through the shell gave.
struct Read {
    bVect data;
    KELMO::Str error; // the DeviceError's message; empty when it succeeded
    std::int64_t endMs = 0;
    std::vector<int> gauge; // every new value of dwlProgress, in order
};

class Mode2UploadTest : public Mode2Fixture {
protected:
    Read readBack(bool pages) {
        Read r;
        onSleep = [&r] {
            const int now = dwlProgress.load();
            if (r.gauge.empty() || r.gauge.back() != now) r.gauge.push_back(now);
        };
        onEngine({}, {}, [&](DwlOrb& engine) {
            try {
                r.data = engine.readFlashMode2(pages);
            } catch (const KELMO::DeviceError& e) {
                r.error = e.what();
            }
            r.endMs = clock.nowMs();
        });
        onSleep = nullptr;
        return r;
    }

    int requests(const std::string& command) const {
        const auto commands = controller.shellRecord().commands;
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    // An upload job into app.pxdb (and app.pxde beside it) in the test's folder.
    EndSnapshot upload() {
        params["prgPath"] = program;
        return download({}, {}, DwlOp::Upload);
    }

    testing_support::TempDir files;
    std::string program = files.file("app.pxdb");
    std::string pages = files.file("app.pxde");
};

} // namespace

TEST_F(Mode2UploadTest, BothFilesComeBackAsTheyWereDownloaded) {
    const bVect pagesImage = image(3000, 7);
    const bVect programImage = image(5000, 13);
    EndSnapshot end = download(pagesImage, programImage);
    ASSERT_EQ(end.state, DwlState::Finished);

    // The same controller, restarted after the download: no new setup.
    params["prgPath"] = program;
    new DwlOrb("COM1", {}, {}, params, DwlOp::Upload, false);
    end = waitForEnd();
    EXPECT_EQ(end.state, DwlState::Finished);
    const std::regex uploadOk("STR_MSG_UPLOAD_OK \nElapsed Time: [0-9]+ min and [0-9]+ sec!");
    EXPECT_TRUE(std::regex_match(end.result, uploadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_UPLOAD_OK");
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(fileBytes(program), programImage);
    EXPECT_EQ(fileBytes(pages), pagesImage);
    EXPECT_EQ(requests("getApplication 1,0"), 1);
    EXPECT_EQ(requests("getApplication 1,1000"), 5);
    EXPECT_EQ(requests("getApplication 2,0"), 1);
    EXPECT_EQ(requests("getApplication 2,1000"), 3);
    const KELMO::Str log = readLog();
    for (const char* line : {"Start uploading PROG", "Retrieving file size PROG - Retry #1", "Start uploading ZAVI",
                             "-----------Block 3 InBufferSize ", "Block 3 size 1003"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Mode2UploadTest, TwentyFiveHundredBytesComeInThreeRequestsWithTheGaugeAtTheirBlockTimesNumber) {
    const bVect stored = image(2500, 3);
    setup.stored[sim::ShellFile::Program] = stored;
    const Read r = readBack(false);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.data, stored);
    EXPECT_EQ(requests("getApplication 1,1000"), 3);
    // 1000 × 1 / 2, 1000 × 2 / 2, 500 × 3 / 2.
    EXPECT_EQ(r.gauge, (std::vector<int>{0, 500, 1000, 750}));
}

TEST_F(Mode2UploadTest, TheSizeLine) {
    setup.stored[sim::ShellFile::Program] = image(2500, 5);
    const struct {
        const char* what;
        sim::ShellFault fault;
        const char* error; // nullptr: the file is read
        int queries;
    } cases[] = {
        {"only 0, every time", {.kind = K::SizeLine, .text = "0"}, sizeError, 3},
        {"only 0, the first time", {.kind = K::SizeLine, .attempt = 1, .text = "0"}, nullptr, 2},
        {"text around and between the digits", {.kind = K::SizeLine, .text = "size: 2 500 bytes"}, nullptr, 1},
        {"more than 32 bits", {.kind = K::SizeLine, .text = "4294967296"}, sizeError, 1},
        {"no echo", {.kind = K::NoEcho}, sizeError, 1},
    };
    for (const auto& c : cases) {
        setup.faults = {c.fault};
        const Read r = readBack(false);
        EXPECT_EQ(r.error, c.error ? c.error : "") << c.what;
        EXPECT_EQ(requests("getApplication 1,0"), c.queries) << c.what;
        if (!c.error) {
            EXPECT_EQ(r.data, setup.stored[sim::ShellFile::Program]) << c.what;
        } else {
            EXPECT_EQ(requests("getApplication 1,1000"), 0) << c.what;
        }
    }
    // Without the echo, its wait takes in the size line and fails, then the line end's wait fails too.
    setup.faults = {{.kind = K::NoEcho}};
    const Read r = readBack(false);
    EXPECT_EQ(r.endMs - writeTime("getApplication 1,0"), 20 * 200 + 20 * 200);
}

TEST_F(Mode2UploadTest, ABlockOfOneByteMoreOrLessIsAReadBlockError) {
    setup.stored[sim::ShellFile::Program] = image(2500, 5);
    for (const K kind : {K::BlockExtraByte, K::BlockMissingByte}) {
        setup.faults = {{.kind = kind, .block = 2}};
        const Read r = readBack(false);
        EXPECT_EQ(r.error, "STR_MSG_READ_BLOCK_ERROR!") << static_cast<int>(kind);
        // Not retried: the second request was the last.
        EXPECT_EQ(requests("getApplication 1,1000"), 2) << static_cast<int>(kind);
        EXPECT_EQ(r.endMs - writeTime("getApplication 1,1000"), 100 + 2500) << static_cast<int>(kind);
    }
}

TEST_F(Mode2UploadTest, PassingTheTimeLimitIsTheSizeErrorAndLeavesTheUsersFilesAlone) {
    ASSERT_TRUE(KELMO::Str("user's program").writeFile(program));
    ASSERT_TRUE(KELMO::Str("user's pages").writeFile(pages));
    // 150 blocks each answered 2 s late: the 240 s run out first.
    setup.stored[sim::ShellFile::Program] = image(150 * 1000, 3);
    setup.faults = {{.kind = K::SlowReply, .file = sim::ShellFile::Program, .block = 0, .ms = 2000}};
    const EndSnapshot end = upload();
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, sizeError);
    EXPECT_EQ(end.phase, std::string("Finished: ") + sizeError);
    EXPECT_EQ(fileBytes(program), bytesOf("user's program"));
    EXPECT_EQ(fileBytes(pages), bytesOf("user's pages"));
    const int blocks = requests("getApplication 1,1000");
    EXPECT_LT(blocks, 150);
    std::int64_t first = -1;
    for (const auto& e : controller.events()) {
        const bool request = e.event.kind == platform::PortEvent::Kind::Write &&
                             e.event.bytes == bytesOf("getApplication 1,1000\r");
        if (first < 0 && request) first = e.event.timeMs;
    }
    // The last block was asked for within the limit, and the time was up after it.
    EXPECT_LE(writeTime("getApplication 1,1000") - first, 240000);
    EXPECT_GT(clock.nowMs() - first, 240000);
    EXPECT_EQ(requests("getApplication 2,0"), 0);
}

TEST_F(Mode2UploadTest, AbortBetweenBlocksEndsWithTheUploadTexts) {
    setup.stored[sim::ShellFile::Program] = image(5000, 3);
    abortAtPhase("STR_MSG_READING_BLOCK 2");
    const EndSnapshot end = upload();
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Upload aborted!");
    EXPECT_EQ(requests("getApplication 1,1000"), 2);
    EXPECT_FALSE(std::filesystem::exists(program));
}

// An upload asked to stop writes neither file, also once the application has
// been read whole: the user's earlier files stay as they were.
TEST_F(Mode2UploadTest, AnAbortedUploadLeavesBothEarlierFilesAsTheyWere) {
    setup.stored[sim::ShellFile::Program] = image(2500, 3);
    setup.stored[sim::ShellFile::Pages] = image(1500, 7);
    const struct {
        const char* what;
        const char* after; // the request that has gone out when the abort comes
        int pagesBlocks;   // block requests of the pages in all
    } cases[] = {
        {"during the application's last block", "getApplication 1,1000", 0},
        {"during the pages' size query", "getApplication 2,0", 0},
        {"during the pages' first block", "getApplication 2,1000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(KELMO::Str("user's program").writeFile(program));
        ASSERT_TRUE(KELMO::Str("user's pages").writeFile(pages));
        const int applicationBlocks = std::string(c.after) == "getApplication 1,1000" ? 3 : 1;
        bool requested = false;
        onSleep = [&] {
            if (!requested && requests(c.after) >= applicationBlocks) requested = requestDwlTermination();
        };
        const EndSnapshot end = upload();
        onSleep = nullptr;
        ASSERT_TRUE(requested);
        EXPECT_EQ(end.state, DwlState::Aborted) << end.result;
        EXPECT_EQ(end.phase, "Finished: Upload aborted!");
        EXPECT_EQ(requests("getApplication 1,1000"), 3);
        EXPECT_EQ(requests("getApplication 2,1000"), c.pagesBlocks);
        EXPECT_EQ(fileBytes(program), bytesOf("user's program"));
        EXPECT_EQ(fileBytes(pages), bytesOf("user's pages"));
    }
}

// Kept as the controller has always been driven: the application is written
// before the pages are read, and pages the shell reports as 0 bytes fail the
// upload (what the shell answers for absent pages is not known).
TEST_F(Mode2UploadTest, AbsentPagesFailTheUploadAfterTheApplicationIsWritten) {
    const bVect stored = image(1500, 3);
    setup.stored[sim::ShellFile::Program] = stored;
    const EndSnapshot end = upload();
    EXPECT_EQ(end.state, DwlState::Failed);
    EXPECT_EQ(end.result, sizeError);
    EXPECT_EQ(fileBytes(program), stored);
    EXPECT_FALSE(std::filesystem::exists(pages));
    EXPECT_EQ(requests("getApplication 2,0"), 3);
}

// Files the upload could not write are found before anything is read: no size
// query, no block. File modes must count: as root the runs are another user's.
TEST_F(Mode2UploadTest, FilesThatCannotBeWrittenFailTheUploadBeforeAnythingIsRead) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    setup.stored[sim::ShellFile::Program] = image(2500, 3);
    setup.stored[sim::ShellFile::Pages] = image(1500, 7);
    const struct {
        const char* what;
        mode_t folder;
        mode_t program; // 0: no file
        mode_t pages;
        const std::string& unwritable;
    } cases[] = {
        {"a read-only application file", 0777, 0444, 0, program},
        {"a read-only pages file", 0777, 0666, 0444, pages},
        {"a folder not writable, no file", 0555, 0, 0, program},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(program);
        std::filesystem::remove(pages);
        if (c.program) {
            ASSERT_TRUE(KELMO::Str("user's program").writeFile(program));
        }
        if (c.pages) {
            ASSERT_TRUE(KELMO::Str("user's pages").writeFile(pages));
        }
        testing_support::shareWithOtherUser(files.path());
        if (c.program) ::chmod(program.c_str(), c.program);
        if (c.pages) ::chmod(pages.c_str(), c.pages);
        ::chmod(files.path().c_str(), c.folder);

        const std::optional<std::string> seen = testing_support::asOtherUser([this] {
            const EndSnapshot end = upload();
            return std::to_string(end.state) + "|" + std::string(end.result) + "|" +
                   std::to_string(requests("getApplication 1,0"));
        });
        ::chmod(files.path().c_str(), 0777);
        if (!seen) GTEST_SKIP() << "could not switch to the other user";
        EXPECT_EQ(*seen, std::to_string(DwlState::Failed) + "|STR_MSG_UPLOADING_ERROR: " + c.unwritable +
                             ": Permission denied|0");
        if (c.program) {
            EXPECT_EQ(fileBytes(program), bytesOf("user's program"));
        }
        if (c.pages) {
            EXPECT_EQ(fileBytes(pages), bytesOf("user's pages"));
        }
    }
}

namespace {

// In a child that can write only 16 bytes to any file, as on a nearly full disk:
// the upload's end texts on standard error.
[[noreturn]] void uploadOnAFullDisk(const std::function<EndSnapshot()>& upload) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const EndSnapshot end = upload();
    // Standard error goes to a file too.
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &none);
    std::fprintf(stderr, "state %d: %s\n", end.state, end.result.c_str());
    std::_Exit(0);
}

} // namespace

TEST_F(Mode2UploadTest, AFileThatFailsToBeWrittenIsNamedWithTheReason) {
    setup.stored[sim::ShellFile::Program] = image(2500, 3);
    setup.stored[sim::ShellFile::Pages] = image(1500, 7);
    EXPECT_EXIT(uploadOnAFullDisk([this] { return upload(); }), testing::ExitedWithCode(0),
                "state 3: STR_MSG_UPLOADING_ERROR: " + program + ": File too large");
    EXPECT_FALSE(std::filesystem::exists(program));
}

// Files the user may write in a folder the user may not are uploaded in place:
// on a full disk the upload fails with the system's reason, and the user's file
// stays byte for byte. File modes must count: as root the run is another user's.
TEST_F(Mode2UploadTest, AFullDiskLeavesAFileUploadedInPlaceAsItWas) {
    if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) GTEST_SKIP() << why;
    setup.stored[sim::ShellFile::Program] = image(50000, 3);
    setup.stored[sim::ShellFile::Pages] = image(1500, 7);
    const testing_support::FullDisk disk(files.path() / "disk", 8192);
    const std::filesystem::path station = disk.path() / "station";
    std::filesystem::create_directories(station);
    program = (station / "app.pxdb").string();
    const bVect users = image(40000, 11);
    ASSERT_TRUE(KELMO::Str(std::string(users.begin(), users.end())).writeFile(program));
    ASSERT_TRUE(KELMO::Str("user's pages").writeFile((station / "app.pxde").string()));
    testing_support::shareWithOtherUser(files.path());
    ::chmod(station.c_str(), 0555);
    ASSERT_TRUE(disk.fill());

    const std::optional<std::string> seen = testing_support::asOtherUser([&] {
        const testing_support::FullDisk::Limit limit(disk);
        const EndSnapshot end = upload();
        return std::to_string(end.state) + "|" + std::string(end.result);
    });
    ::chmod(station.c_str(), 0777);
    if (!seen) GTEST_SKIP() << "could not switch to the other user";
    EXPECT_EQ(*seen, std::to_string(DwlState::Failed) + "|STR_MSG_UPLOADING_ERROR: " + program + ": " +
                         disk.reason());
    EXPECT_TRUE(fileBytes(program) == users) << "the user's file is no longer as it was";
    EXPECT_EQ(fileBytes((station / "app.pxde").string()), bytesOf("user's pages"));
}
