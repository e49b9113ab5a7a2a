/*
 * Talks to the simulated controller's text shell and follows the USB drive and serial port it
 * appears as. Tests describe replies, faults and delays in a Mode2Setup, pass it to the
 * controller, and then send breaks, command lines and file bytes while the virtual clock advances.
 * A file carries no end mark: the shell closes a transfer after about a second of silence and then
 * reports its status. The status P keeps the file and leads to a restart, so tests that send
 * several files to user space use another status. shellRecord() and presenceChanges() show
 * afterwards what the controller saw and did.
 */
#include "ShellFixture.h"

#include "platform/DriveList.h"
#include "platform/MediumRemoval.h"
#include "platform/PlatformError.h"
#include "platform/SerialDevices.h"

using namespace simtest;

using Mode2Test = ShellFixture;

TEST_F(Mode2Test, PromptOnEveryBreakAndCommandsEchoed) {
    start();
    port->setBreak(true);
    EXPECT_EQ(wait(10), "\r\nkolv terminal\r\n>");
    port->setBreak(true);
    EXPECT_EQ(wait(10), "\r\nkolv terminal\r\n>");
    EXPECT_EQ(say("hello\r\n"), "hello\r\nunknown command\r\n>");
    EXPECT_EQ(controller.shellRecord().breaks, 2);
    EXPECT_EQ(controller.shellRecord().commands, std::vector<std::string>{"hello"});
}

TEST_F(Mode2Test, AFileIsAcknowledgedByGroupsEndedWhenIdleAndKeptOnP) {
    start();
    EXPECT_EQ(say("program\r\n"), "program\r\nsend file to program user space\r\n\n");
    // One byte more than 1024 gives 16 full groups of 64, with a "*" for each, and a last group of
    // a single byte.
    Bytes file(1025);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(str(exchange(Bytes(file.begin(), file.begin() + 1024), 30)), std::string(16, '*'));
    port->write(Bytes(file.begin() + 1024, file.end()));
    EXPECT_EQ(wait(5), ""); // a short group's "*" waits for a gap
    EXPECT_EQ(wait(20), "*");
    // After 925 ms of silence the transfer is still open; it closes within the next 100 ms, and
    // the status follows later still.
    EXPECT_EQ(wait(900), "");
    EXPECT_EQ(wait(100), "file transfer closed\r\n");
    EXPECT_EQ(wait(100), "P\r\n>");
    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 1u);
    // Blocks are recorded as they were written, 1024 and 1, not as groups of 64.
    EXPECT_EQ(record.transfers[0].blocks, (std::vector<std::size_t>{1024, 1}));
    EXPECT_TRUE(record.transfers[0].closed);
    EXPECT_EQ(record.transfers[0].status, "P");
    EXPECT_EQ(record.kept.at(sim::ShellFile::Program), file);
}

TEST_F(Mode2Test, StatusOfEachTransferInTurnTheLastRepeating) {
    sim::Mode2Setup setup;
    // An empty status means that nothing follows the closing line, not even a prompt. The fourth
    // transfer takes "C" again, as the list is used up.
    setup.pagesStatus = {"F", "", "C"};
    start(setup);
    for (const char* expected : {"F\r\n>", "", "C\r\n>", "C\r\n>"}) {
        EXPECT_EQ(say("zavi\r\n"), "zavi\r\nsend file to program zavi pages\r\n\n");
        // No file bytes are sent here; silence alone closes the transfer.
        EXPECT_EQ(wait(1100), "file transfer closed\r\n" + std::string(expected));
    }
    EXPECT_EQ(say("program\r\n"), "program\r\nsend file to program user space\r\n\n");
    EXPECT_EQ(wait(1100), "file transfer closed\r\nP\r\n>");
    const auto record = controller.shellRecord();
    ASSERT_EQ(record.transfers.size(), 5u);
    EXPECT_EQ(record.transfers[3].attempt, 4);
    // Attempts are counted per kind of file, so the first program transfer has attempt 1 after
    // four of pages.
    EXPECT_EQ(record.transfers[4].attempt, 1);
    EXPECT_EQ(record.kept.count(sim::ShellFile::Program), 1u);
    // No pages transfer ended with P, so nothing was kept for them.
    EXPECT_EQ(record.kept.count(sim::ShellFile::Pages), 0u);
}

TEST_F(Mode2Test, BlockFaults) {
    using K = sim::ShellFaultKind;
    const struct {
        K kind;
        const char* reply;
    } cases[] = {{K::RefuseBlock, "X"},
                 {K::StarThenX, "*X***************"},
                 {K::TooFewStars, "***************"}};
    for (const auto& c : cases) {
        sim::Mode2Setup setup;
        setup.programStatus = {"F"}; // no restart between the transfers
        // The last two values choose the second attempt and its first block, so the first attempt
        // must still get its 16 stars.
        setup.faults = {{c.kind, sim::ShellFile::Program, 2, 1}};
        controller.setMode2(setup);
        port->close();
        openAt(sim::Shell::baud, platform::Parity::None);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            say("program\r\n");
            EXPECT_EQ(str(exchange(Bytes(1024, 0x55), 30)), attempt == 2 ? c.reply : std::string(16, '*'))
                << static_cast<int>(c.kind) << " attempt " << attempt;
            // The transfer has to close before the next "program", which would otherwise arrive as
            // file data.
            wait(1100);
        }
    }
}

TEST_F(Mode2Test, ClosingLineMissingAndSilentShell) {
    sim::Mode2Setup setup;
    setup.faults = {{sim::ShellFaultKind::NoClosingLine}};
    start(setup);
    say("program\r\n");
    // Without the closing line the status still comes, so a reader can't rely on that line to find
    // it.
    EXPECT_EQ(wait(1100), "P\r\n>");

    setup.faults = {{sim::ShellFaultKind::Silent}};
    controller.setMode2(setup);
    port->setBreak(true);
    // Neither the break nor the command brings any text, not even the echo.
    EXPECT_EQ(say("program\r\n", 400), "");
    EXPECT_EQ(wait(1000), "");
}

TEST_F(Mode2Test, ReportEndsWithAPromptOrNeverEnds) {
    sim::Mode2Setup setup;
    setup.report = "Firmware 2.4.1\r\n";
    start(setup);
    EXPECT_EQ(say("type 1:\\info.txt\r\n"), "type 1:\\info.txt\r\nFirmware 2.4.1\r\n>");

    // Endless: every read brings more of it (on the wire by the next read), never the closing ">".
    setup.endlessReport = true;
    controller.setMode2(setup);
    EXPECT_EQ(say("type 1:\\info.txt\r\n", 10), "type 1:\\info.txt\r\nFirmware 2.4.1\r\n");
    EXPECT_EQ(wait(100), "and more of the report\r\n");
    EXPECT_EQ(wait(100), "and more of the report\r\n");
    port->setBreak(true); // a break ends it
    // Report text already on its way comes out before the new prompt, and after it the line stays
    // quiet.
    EXPECT_EQ(wait(10), "and more of the report\r\n\r\nkolv terminal\r\n>");
    EXPECT_EQ(wait(100), "");
}

TEST_F(Mode2Test, DriveUntilReleasedThenThePortAfterADelay) {
    sim::Mode2Setup setup;
    setup.usb.driveAtStart = true;
    setup.usb.driveLeavesMs = 300;
    setup.usb.portComesMs = 500;
    controller.setMode2(setup);
    const auto drives = [] {
        std::vector<std::string> out;
        for (const auto& d : platform::listDrives()) out.push_back(d.label);
        return out;
    };
    EXPECT_EQ(drives(), std::vector<std::string>{"KOLV"});
    // While the controller shows itself as a drive it has no serial port, so opening one throws.
    EXPECT_TRUE(platform::listSerialDevices().empty());
    port->setComNumber(com);
    EXPECT_THROW(port->open(), platform::PlatformError);

    std::string reason;
    // Refusing a foreign drive fills in the reason and does not count as a release, so one release
    // is recorded at the end.
    EXPECT_FALSE(platform::allowMediumRemoval("/dev/sda", reason));
    EXPECT_EQ(reason, "/dev/sda: not the controller's drive");
    EXPECT_TRUE(platform::allowMediumRemoval("/dev/sdk", reason));
    // The drive leaves 300 ms after its release and the port comes 500 ms after that, at 800 ms.
    // The steps of 299 + 1 and 499 + 1 check both sides of each limit.
    virtualClock.advance(299);
    EXPECT_EQ(drives().size(), 1u);
    virtualClock.advance(1);
    EXPECT_TRUE(drives().empty());
    virtualClock.advance(499);
    EXPECT_TRUE(platform::listSerialDevices().empty());
    virtualClock.advance(1);
    const auto ports = platform::listSerialDevices();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(platform::describe(ports[0]), "STMicroelectronics Virtual COM Port (COM3)");
    EXPECT_NO_THROW(openAt(sim::Shell::baud, platform::Parity::None));
    EXPECT_EQ(controller.driveReleases(), 1);
}

TEST_F(Mode2Test, AfterAnAcceptedFileTheControllerRestartsAndComesBack) {
    const struct {
        sim::AfterRestart after;
        std::size_t drives;
        std::size_t ports;
    } cases[] = {{sim::AfterRestart::Port, 0, 1}, {sim::AfterRestart::Drive, 1, 0}, {sim::AfterRestart::Nothing, 0, 0}};
    for (const auto& c : cases) {
        sim::Mode2Setup setup;
        setup.usb.afterRestart = c.after;
        setup.usb.backMs = 1000;
        controller.setMode2(setup);
        // The previous case may have left the port closed or open, so every case starts from a
        // closed one.
        port->close();
        openAt(sim::Shell::baud, platform::Parity::None);
        say("program\r\n");
        EXPECT_EQ(wait(1100), "file transfer closed\r\nP\r\n>");
        wait(100); // more reads change nothing
        EXPECT_TRUE(port->isOpen());
        port->setBreak(true); // the first line event after the status was read
        EXPECT_FALSE(port->isOpen());
        EXPECT_TRUE(platform::listSerialDevices().empty());
        // Between the restart and backMs there is no serial port; the drive or port the case asks
        // for is there once the 1000 ms are over.
        virtualClock.advance(1000);
        EXPECT_EQ(platform::listDrives().size(), c.drives);
        EXPECT_EQ(platform::listSerialDevices().size(), c.ports);
        EXPECT_EQ(controller.shellRecord().restarts, 1);
        const auto changes = controller.presenceChanges();
        // This must hold before the next line, where size() - 2 would wrap around on a shorter
        // list.
        ASSERT_GE(changes.size(), 2u);
        // The last entry is what the controller came back as, so Restarting is the one before it.
        EXPECT_EQ(changes[changes.size() - 2].presence, sim::Presence::Restarting);
    }
}

TEST_F(Mode2Test, PortGoneInTheMiddleOfAFileStaysGone) {
    sim::Mode2Setup setup;
    // The 2 chooses the second block: the first is acknowledged in full, and the second gets no
    // star at all.
    setup.faults = {{sim::ShellFaultKind::VanishMidFile, sim::ShellFile::Program, 0, 2}};
    start(setup);
    say("program\r\n");
    EXPECT_EQ(str(exchange(Bytes(1024, 1), 30)), std::string(16, '*'));
    EXPECT_EQ(str(exchange(Bytes(1024, 1), 30)), "");
    EXPECT_FALSE(port->isOpen());
    // Unlike a restart, this loss is final: ten seconds later there is still no port to list or
    // open.
    virtualClock.advance(10000);
    EXPECT_TRUE(platform::listSerialDevices().empty());
    EXPECT_THROW(port->open(), platform::PlatformError);
    EXPECT_EQ(controller.presenceChanges().back().presence, sim::Presence::Gone);
}

TEST_F(Mode2Test, ModbusStillAnswersAtItsOwnSettings) {
    start();
    port->close();
    openForModbus();
    // A one-register reply is address, function, byte count, two data bytes and two CRC bytes, 7
    // in all.
    EXPECT_EQ(exchange(hex("01 03 FF 41 00 01 E4 0A")).size(), 7u);
}
