/*
 * Sends web files from a temporary folder through whole engine runs and compares the end snapshot
 * with what the simulated controller's shell recorded. Each test writes its files and sets
 * parameters or faults first, then starts the run, because the record it reads afterwards belongs
 * to the latest run. The path travels in the place of the image, as bytes, and a parameter tells
 * whether it names a folder or one file. A failed transfer still ends in the state Finished, so
 * success is judged by the result text and the succeeded flag.
 */
#include "Mode2Fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
namespace fs = std::filesystem;

namespace {

const std::regex webOk("STR_MSG_DOWNLOAD_OK\nElapsed Time: [0-9]+ min and [0-9]+ sec!");

bVect bytesOf(const std::string& s) { return bVect(s.begin(), s.end()); }

// Web files of the user, in a folder of their own.
class WebSiteTest : public Mode2Fixture {
protected:
    WebSiteTest() { fs::create_directories(site); }

    // Fills the file with a pattern that starts at the length of its name and steps by 11,
    // wrapping at 256: "a.htm" begins 5, 16, 27. Names of equal length therefore get equal bytes.
    // The folder part of the name must already exist.
    bVect write(const std::string& name, std::size_t size) {
        bVect bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 11 + name.size());
        std::ofstream(site / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(size));
        return bytes;
    }

    // The whole site, or with singleFile the one file at path.
    EndSnapshot sendWeb(const fs::path& path, bool singleFile = false) {
        // Written on each call, so a single-file run does not carry over into a later run of the
        // whole site in the same test.
        params["DwlSingleFile_WEB"] = singleFile ? "1" : "0";
        return download({}, bytesOf(path.string()), DwlOp::DownloadWeb);
    }

    std::vector<std::string> commands() const { return controller.shellRecord().commands; }

    // The shell of the last run heard nothing: no break, no command, no file.
    bool nothingSent() const {
        const auto record = controller.shellRecord();
        return record.commands.empty() && record.transfers.empty() && record.breaks == 0;
    }

    // Declared before site, whose initializer uses it.
    testing_support::TempDir files;
    fs::path site = files.path() / "site";
};

} // namespace

TEST_F(WebSiteTest, TheDriveIsErasedAndTheVisibleRegularFilesOfTheFolderSentByName) {
    const bVect index = write("index.htm", 2100);
    const bVect style = write("style.css", 10);
    write("LOAD_FILE.HTML", 20);
    write(".hidden", 5);
    fs::create_directory(site / "img");
    write("img/logo.jpg", 30);
    ASSERT_EQ(::mkfifo((site / "pipe").c_str(), 0600), 0);
    // The link is sent under its own name, with the content of the file it points to.
    std::ofstream(files.path() / "outside.htm") << "linked";
    fs::create_symlink(files.path() / "outside.htm", site / "linked.htm");
    // Reading is all a transfer needs, so a write-protected file still goes.
    fs::permissions(site / "style.css", fs::perms::owner_read | fs::perms::group_read);

    const EndSnapshot end = sendWeb(site);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_TRUE(std::regex_match(end.result, webOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_EQ(end.progress, 1000);
    // The detail keeps the name of the last file handled.
    EXPECT_EQ(end.detail, "style.css");
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(commands(),
              (std::vector<std::string>{"format 2", "snd 2:index.htm", "snd 2:linked.htm", "snd 2:style.css"}));
    const auto record = controller.shellRecord();
    EXPECT_EQ(record.webDrive, (std::map<std::string, bVect>{
                                   {"index.htm", index}, {"linked.htm", bytesOf("linked")}, {"style.css", style}}));
    // 2100 bytes go as two full blocks of 1024 and a rest of 52.
    EXPECT_EQ(record.transfers.at(0).blocks, (std::vector<std::size_t>{1024, 1024, 52}));
    EXPECT_LE(highestProgress.load(), 1000);
    EXPECT_NE(readLog().find("Write <index.htm> size kb 2, byte 2100 - #1"), std::string::npos);

    // The page the controller serves for remote downloads goes only when asked for.
    params["UseRemoteDwlFiles"] = "1";
    sendWeb(site);
    // Capital letters sort before small ones, so this page comes first after the erase.
    EXPECT_EQ(commands().at(1), "snd 2:LOAD_FILE.HTML");
}

TEST_F(WebSiteTest, ANameTheDriveWouldNotTakeRefusesEverythingBeforeTheErase) {
    // A good file beside each bad one shows that a single refused name holds back the whole site.
    write("index.htm", 10);
    const struct {
        std::string name;
        bool singleFile;
    } cases[] = {{"line\nbreak.htm", false},
                 {"back\\slash.htm", false},
                 {std::string(21, 'a') + ".htm", false}, // 25 bytes
                 {"a:b.htm", true}};
    for (const auto& c : cases) {
        write(c.name, 10);
        const EndSnapshot end = sendWeb(c.singleFile ? site / c.name : site, c.singleFile);
        EXPECT_EQ(end.state, DwlState::Finished);
        // rfind with position 0 tests only the start of the text, so the elapsed time after it may
        // vary.
        EXPECT_EQ(end.result.rfind("STR_MSG_FILE_TRANSFER_ERROR\n", 0), 0u) << end.result;
        EXPECT_EQ(end.detail, c.name);
        EXPECT_FALSE(end.succeeded);
        // Not even a break went out, so the names are checked before the shell is woken and the
        // drive is untouched.
        EXPECT_TRUE(nothingSent()) << c.name;
        // Removed so that the next case is refused for its own name and not for this one.
        fs::remove(site / c.name);
    }
    const KELMO::Str log = readLog();
    // The line feed in the name appears as "?" in the log, which keeps the entry on one line.
    EXPECT_NE(log.find("Web file name <line?break.htm> refused: a byte the controller's drive refuses"),
              std::string::npos);
    EXPECT_NE(log.find("Web file name <aaaaaaaaaaaaaaaaaaaaa.htm> refused: more than 24 bytes"), std::string::npos);
}

TEST_F(WebSiteTest, TheSecondOfThreeFilesFailingThriceStopsTheSite) {
    const bVect first = write("a.htm", 100);
    write("b.htm", 100);
    write("c.htm", 100);
    setup.faults = {{.kind = sim::ShellFaultKind::NoClosingLine, .file = sim::ShellFile::Web, .name = "b.htm"}};
    const EndSnapshot end = sendWeb(site);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result.rfind("STR_MSG_FILE_TRANSFER_ERROR\n", 0), 0u) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_FILE_TRANSFER_ERROR");
    EXPECT_EQ(end.detail, "b.htm");
    EXPECT_FALSE(end.succeeded);
    // The counter ends one above the three sends that the command list shows.
    EXPECT_EQ(dwlRetryCount.load(), 4);
    EXPECT_EQ(commands(), (std::vector<std::string>{"format 2", "snd 2:a.htm", "snd 2:b.htm", "snd 2:b.htm",
                                                    "snd 2:b.htm"}));
    // What arrived before the failure stays on the drive; the failed file is not there, and the
    // third was not announced.
    EXPECT_EQ(controller.shellRecord().webDrive, (std::map<std::string, bVect>{{"a.htm", first}}));
    EXPECT_NE(readLog().find("STR_MSG_BAD_RESPONSE"), std::string::npos);
}

TEST_F(WebSiteTest, APortGoneInTheMiddleOfTheSiteStopsItAtOnceNamingThePort) {
    write("a.htm", 100);
    write("b.htm", 100);
    write("c.htm", 100);
    setup.faults = {{.kind = sim::ShellFaultKind::VanishMidFile, .file = sim::ShellFile::Web, .name = "b.htm"}};
    const EndSnapshot end = sendWeb(site);
    const KELMO::Str told = "STR_MSG_FILE_TRANSFER_ERROR\nCOM5: the port was lost: No such device";
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result.rfind(told + "\nElapsed Time: ", 0), 0u) << end.result;
    // The phase carries the port's error line as well, but not the elapsed time.
    EXPECT_EQ(end.phase, "Finished: " + told);
    EXPECT_FALSE(end.succeeded);
    // Tried once: nothing more goes over a port that went away.
    EXPECT_EQ(commands(), (std::vector<std::string>{"format 2", "snd 2:a.htm", "snd 2:b.htm"}));
}

TEST_F(WebSiteTest, AFileGoneAfterTheListingFailsByNameWithoutAnExchange) {
    write("a.htm", 100);
    write("b.htm", 100);
    write("c.htm", 100);
    // Runs when the controller gets the erase command. The folder has been listed by then, so
    // b.htm is still expected but can no longer be opened.
    setup.onFormat = [this] { fs::remove(site / "b.htm"); };
    const EndSnapshot end = sendWeb(site);
    EXPECT_EQ(end.result.rfind("STR_MSG_FILE_TRANSFER_ERROR\n", 0), 0u) << end.result;
    EXPECT_EQ(end.detail, "b.htm");
    // A file that cannot be read is not tried again, unlike one the controller fails to confirm.
    // No command names it, and c.htm is not reached.
    EXPECT_EQ(dwlRetryCount.load(), 1);
    EXPECT_EQ(commands(), (std::vector<std::string>{"format 2", "snd 2:a.htm"}));
    EXPECT_NE(readLog().find("Cannot read <b.htm>: No such file or directory"), std::string::npos);
}

TEST_F(WebSiteTest, SingleFilesWithoutErase) {
    write("empty.htm", 0);
    // One byte over a full block of 1024, so a second block of a single byte is needed.
    const bVect page = write("page.htm", 1025);
    EndSnapshot end = sendWeb(site / "page.htm", true);
    EXPECT_TRUE(std::regex_match(end.result, webOk)) << end.result;
    EXPECT_EQ(commands(), std::vector<std::string>{"snd 2:page.htm"});
    EXPECT_EQ(controller.shellRecord().webDrive.at("page.htm"), page);

    // An empty file is announced and closed with no block between.
    end = sendWeb(site / "empty.htm", true);
    EXPECT_TRUE(std::regex_match(end.result, webOk)) << end.result;
    const auto record = controller.shellRecord();
    // Stops the test here if the count is wrong, since the lines below index the first transfer.
    ASSERT_EQ(record.transfers.size(), 1u);
    EXPECT_TRUE(record.transfers[0].blocks.empty());
    EXPECT_EQ(record.webDrive.at("empty.htm"), bVect{});

    // What is not a regular file is never opened, and nothing goes to the controller.
    ASSERT_EQ(::mkfifo((site / "pipe").c_str(), 0600), 0);
    // Opening the pipe would hang the run, as nothing writes to it. The last path is the folder
    // itself, passed as if it were a file.
    for (const fs::path& path : {site / "missing.htm", site / "pipe", site}) {
        end = sendWeb(path, true);
        EXPECT_EQ(end.result.rfind("STR_MSG_FILE_TRANSFER_ERROR\n", 0), 0u) << path;
        EXPECT_TRUE(nothingSent()) << path;
    }
}

TEST_F(WebSiteTest, ThePromptComingOnlyAtTheThirdTryIsEnough) {
    write("page.htm", 10);
    setup.faults = {{.kind = sim::ShellFaultKind::PromptAtBreak, .breaks = 3}};
    const EndSnapshot end = sendWeb(site / "page.htm", true);
    EXPECT_TRUE(std::regex_match(end.result, webOk)) << end.result;
    EXPECT_EQ(commands(), std::vector<std::string>{"snd 2:page.htm"});
    std::vector<std::int64_t> breaks;
    // Collects the time of each break from the controller's event list, in order, to measure the
    // gap between tries.
    for (const auto& e : controller.events())
        if (e.event.kind == platform::PortEvent::Kind::Break) breaks.push_back(e.event.timeMs);
    ASSERT_GE(breaks.size(), 3u);
    // Two tries of 3 polls of 100 ms passed without it.
    EXPECT_EQ(breaks[2] - breaks[0], 600);
    // The send command has to wait for the prompt, which comes only with the third break.
    EXPECT_LT(breaks[2], writeTime("snd 2:"));
}

TEST_F(WebSiteTest, EraseOnly) {
    params["OnlyFormat_WEB"] = "1";
    // Kernel and path are both empty: an erase alone needs no files.
    EndSnapshot end = download({}, {}, DwlOp::DownloadWeb);
    EXPECT_EQ(end.state, DwlState::Finished);
    EXPECT_EQ(end.result.rfind("Erase OK!\nElapsed Time: ", 0), 0u) << end.result;
    EXPECT_EQ(end.phase, "Finished: Erase OK!");
    EXPECT_EQ(end.progress, 1000);
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(commands(), std::vector<std::string>{"format 2"});

    // How long the erase waits: from its start without a prompt, from the command without "format ok".
    const struct {
        sim::ShellFaultKind fault;
        std::int64_t waitedMs;
        bool formatSent;
    } cases[] = {{sim::ShellFaultKind::Silent, 3 * 3 * 100, false},
                 {sim::ShellFaultKind::EraseUnanswered, 5 * 500, true}};
    for (const auto& c : cases) {
        setup.faults = {{.kind = c.fault}};
        end = download({}, {}, DwlOp::DownloadWeb);
        EXPECT_EQ(end.result.rfind("STR_MSG_ERASE_ERROR\nElapsed Time: ", 0), 0u) << end.result;
        EXPECT_EQ(end.phase, "Finished: STR_MSG_ERASE_ERROR");
        EXPECT_EQ(end.progress, 0);
        EXPECT_FALSE(end.succeeded);
        EXPECT_EQ(commandSeen("format 2"), c.formatSent);

        // Starts as true so that the check below fails if the engine call never sets it.
        bool erased = true;
        std::int64_t start = 0;
        std::int64_t endMs = 0;
        // The whole run above shows how the failure is reported. This calls the erase step alone,
        // so the measured time holds nothing else of a run.
        onEngine({}, {}, [&](DwlOrb& engine) {
            start = clock.nowMs();
            erased = engine.formatWebDrive();
            endMs = clock.nowMs();
        });
        EXPECT_FALSE(erased);
        // With the command sent, time counts from its write, which leaves the wake-up before it
        // out of the sum.
        EXPECT_EQ(endMs - (c.formatSent ? writeTime("format 2") : start), c.waitedMs);
    }
}

TEST_F(WebSiteTest, AbortDuringTheSecondBlockSendsNoThirdAndSurfacesAfterTheClosingWait) {
    write("big.htm", 3000);
    // 3000 bytes would need blocks of 1024, 1024 and 952. The abort comes as the second is
    // announced: that block still goes out, the third does not.
    abortAtPhase("STR_MSG_WRITING_BLOCK 2");
    const EndSnapshot end = sendWeb(site);
    EXPECT_EQ(end.state, DwlState::Aborted);
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    EXPECT_EQ(end.phase, "Finished: Download aborted!");
    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 1u);
    EXPECT_EQ(record.transfers[0].blocks, (std::vector<std::size_t>{1024, 1024}));
    // The transfer is closed even on an abort, so the shell is not left waiting for more of the
    // file.
    EXPECT_TRUE(record.transfers[0].closed);
}
