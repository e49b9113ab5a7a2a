#include "platform/Clock.h"
#include "platform/PlatformError.h"
#include "platform/TermiosPort.h"
#include "platform/tests/PseudoTerminal.h"

// Reads back the line settings from the test's own side of the line.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

using platform::Bytes;
using platform::Parity;
using platform::PlatformError;
using platform::TermiosPort;
using testing_support::PseudoTerminal;
using testing_support::takeFromPort;

namespace {

class TermiosPortTest : public ::testing::Test {
protected:
    TermiosPortTest() { port.setComNumber(line.comNumber()); }

    termios2 lineSettings() const {
        termios2 settings{};
        EXPECT_EQ(::ioctl(line.slave(), TCGETS2, &settings), 0);
        return settings;
    }

    PseudoTerminal line;
    TermiosPort port;
};

Bytes everyByteValue() {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    return all;
}

} // namespace

TEST_F(TermiosPortTest, EveryByteValuePassesUnchangedBothWays) {
    port.setParity(Parity::Even);
    port.open();
    const Bytes all = everyByteValue();

    port.write(all);
    EXPECT_EQ(line.receive(all.size()), all);

    line.send(all);
    EXPECT_EQ(takeFromPort(port, all.size()), all);
    EXPECT_TRUE(port.takeAvailable().empty());
}

TEST_F(TermiosPortTest, SettingsKeptWhileClosedApplyAtOpenAndAtOnceWhenOpen) {
    port.setBaud(250000); // not in the table of standard rates
    port.setParity(Parity::Mark);
    port.setStopBits(2);
    port.open();
    termios2 settings = lineSettings();
    EXPECT_EQ(settings.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(settings.c_ospeed, 250000u);
    // A pseudo-terminal clears PARENB and forces CS8 itself; the parity kind still shows.
    EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(PARODD | CMSPAR));
    EXPECT_TRUE(settings.c_cflag & CSTOPB);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL));
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);

    port.setBaud(921600);
    port.setParity(Parity::Odd);
    port.setStopBits(1);
    settings = lineSettings();
    EXPECT_EQ(settings.c_cflag & CBAUD, static_cast<tcflag_t>(B921600));
    EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(PARODD));
    EXPECT_FALSE(settings.c_cflag & CSTOPB);

    port.setParity(Parity::Space);
    EXPECT_EQ(lineSettings().c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(CMSPAR));
    port.setParity(Parity::None);
    EXPECT_EQ(lineSettings().c_cflag & (PARODD | CMSPAR), 0u);
}

TEST_F(TermiosPortTest, RatesOfZeroOrLessAreRefusedAndNeverHangUp) {
    for (const int bad : {0, -9600}) {
        EXPECT_THROW(port.setBaud(bad), PlatformError);
        EXPECT_EQ(port.baud(), 19200);
    }
    port.open();
    EXPECT_THROW(port.setBaud(0), PlatformError);
    EXPECT_EQ(lineSettings().c_cflag & CBAUD, static_cast<tcflag_t>(B19200));
    EXPECT_THROW(port.setStopBits(3), PlatformError);
}

TEST_F(TermiosPortTest, LinesAndBreakOnAPseudoTerminalAreToleratedAndRecorded) {
    port.setDtr(true); // kept while closed
    EXPECT_TRUE(port.toleratedFailures().empty());
    port.open();
    const auto atOpen = port.toleratedFailures();
    ASSERT_EQ(atOpen.size(), 2u);
    // RTS is set before DTR: the order the controller sees them in.
    EXPECT_NE(atOpen[0].find("RTS off"), std::string::npos);
    EXPECT_NE(atOpen[1].find("DTR on"), std::string::npos);
    EXPECT_NO_THROW(port.setRts(true));
    EXPECT_NO_THROW(port.setBreak(true));
    EXPECT_NO_THROW(port.setBreak(false));
    EXPECT_TRUE(port.dtr() && port.rts());
    EXPECT_GE(port.toleratedFailures().size(), 3u);
    // A line without modem lines is no lost line.
    EXPECT_EQ(port.lostReason(), "");
}

TEST_F(TermiosPortTest, TheDeviceIsHeldExclusivelyWhileOpen) {
    port.open();
    TermiosPort other;
    other.setComNumber(line.comNumber());
    EXPECT_THROW(other.open(), PlatformError);
    port.close();
    EXPECT_NO_THROW(other.open());
    EXPECT_TRUE(other.isOpen());
}

TEST_F(TermiosPortTest, ClosedPortsRefuseWorkAndTakeNothing) {
    EXPECT_THROW(port.write({1}), PlatformError);
    EXPECT_THROW(port.setBreak(true), PlatformError);
    EXPECT_NO_THROW(port.flushInput());
    EXPECT_TRUE(port.takeAvailable().empty());
    port.open();
    port.close();
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_THROW(port.write({1}), PlatformError);
}

TEST_F(TermiosPortTest, FlushInputDropsWhatHasArrived) {
    port.open();
    line.send({1, 2, 3});
    // Only bytes that have reached the port can be dropped.
    ASSERT_TRUE(line.waitQueued(3));
    port.flushInput();
    line.send({4});
    EXPECT_EQ(takeFromPort(port, 1), Bytes{4});
}

TEST_F(TermiosPortTest, MissingAndUnmappedPortsFailToOpen) {
    TermiosPort missing;
    for (const int number : {0, -1, 97, 151}) {
        missing.setComNumber(number);
        EXPECT_THROW(missing.open(), PlatformError) << number;
        EXPECT_FALSE(missing.isOpen());
    }
    std::filesystem::create_symlink(line.linkFolder().file("nothing-here"),
                                    line.linkFolder().path() / "COM152");
    missing.setComNumber(152);
    try {
        missing.open();
        FAIL() << "a link to nothing opened";
    } catch (const PlatformError& error) {
        EXPECT_NE(error.message().find("COM152 does not exist"), std::string::npos);
    }
}

// A port that does not open says why, in words a production line's report can carry.
TEST_F(TermiosPortTest, APortThatDoesNotOpenNamesTheCause) {
    const auto& folder = line.linkFolder();
    std::ofstream(folder.file("plain-file")) << "x";
    std::filesystem::create_directory(folder.file("a-folder"));
    const std::string fifo = folder.file("a-fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    port.open(); // the line, held by another program
    const struct {
        const char* target; // "" for the held line itself
        const char* cause;  // after "COMn" and, where it is a path's, ": " and the path
    } cases[] = {{"plain-file", " is not a serial device"},
                 {"a-folder", " is a folder, not a serial device"},
                 {"a-fifo", " is not a serial device"},
                 {"/dev/null", " is not a serial device"},
                 {"gone", " does not exist"},
                 {"", " is in use by another program"}};
    int number = 160;
    for (const auto& c : cases) {
        TermiosPort other;
        std::string expected = "COM" + std::to_string(line.comNumber()) + c.cause;
        if (*c.target) {
            const std::string target = c.target[0] == '/' ? c.target : folder.file(c.target);
            const auto link = folder.path() / ("COM" + std::to_string(number));
            std::filesystem::create_symlink(target, link);
            other.setComNumber(number);
            expected = c.cause == std::string(" does not exist")
                           ? "COM" + std::to_string(number) + c.cause + " (" + link.string() + ")"
                           : "COM" + std::to_string(number) + ": " + link.string() + c.cause;
            ++number;
        } else {
            other.setComNumber(line.comNumber());
        }
        try {
            other.open();
            ADD_FAILURE() << c.target << " opened";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.message(), expected);
        }
        EXPECT_FALSE(other.isOpen());
    }
}

TEST_F(TermiosPortTest, AWriteNobodyTakesEndsWithinItsBound) {
    port.setBaud(4000000);
    port.open();
    // Far more than a pseudo-terminal buffers while its other end reads nothing.
    EXPECT_THROW(port.write(Bytes(256 * 1024, 0x55)), PlatformError);
}

namespace {

std::size_t openHandles() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

} // namespace

TEST_F(TermiosPortTest, AFailedOpenLeavesNoHandleBehind) {
    // A plain file opens and locks like a device but refuses the line settings.
    const std::string notATerminal = line.linkFolder().file("plain-file");
    std::ofstream(notATerminal) << "x";
    std::filesystem::create_symlink(notATerminal, line.linkFolder().path() / "COM153");
    TermiosPort plain;
    plain.setComNumber(153);
    // The line itself, held by another port: the lock refuses it.
    port.open();
    TermiosPort busy;
    busy.setComNumber(line.comNumber());

    const std::size_t before = openHandles();
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(plain.open(), PlatformError);
        EXPECT_THROW(busy.open(), PlatformError);
    }
    EXPECT_EQ(openHandles(), before);
    EXPECT_FALSE(plain.isOpen() || busy.isOpen());
}

TEST_F(TermiosPortTest, WaitForInputEndsWhenBytesComeOrItsTimeIsUp) {
    platform::Clock& time = platform::clock();
    EXPECT_FALSE(port.waitForInput(time.nowMs() + 30000)); // closed: nothing can come
    port.open();

    // Nothing comes: the wait lasts until its time, and a time that has passed is no wait.
    std::int64_t until = time.nowMs() + 30;
    EXPECT_FALSE(port.waitForInput(until));
    EXPECT_GE(time.nowMs(), until);
    EXPECT_FALSE(port.waitForInput(time.nowMs() - 1));

    // Bytes there already.
    line.send({1});
    ASSERT_TRUE(line.waitQueued(1));
    until = time.nowMs() + 30000;
    EXPECT_TRUE(port.waitForInput(until));
    EXPECT_EQ(port.takeAvailable(), Bytes{1});

    // Bytes that come during the wait end it.
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        line.send({2});
    });
    EXPECT_TRUE(port.waitForInput(until));
    EXPECT_LT(time.nowMs(), until);
    sender.join();
    EXPECT_EQ(takeFromPort(port, 1), Bytes{2});
}

TEST_F(TermiosPortTest, AHungUpLineEndsTheWaitForGood) {
    port.open();
    platform::Clock& time = platform::clock();
    const std::int64_t until = time.nowMs() + 30000;
    std::thread pull([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        line.hangUp();
    });
    EXPECT_FALSE(port.waitForInput(until));
    pull.join();
    EXPECT_FALSE(port.waitForInput(until));
    EXPECT_LT(time.nowMs(), until);
}

// However the owner first meets a line whose far end has gone (the cable pulled),
// the port is lost with the system's reason, and stays so until it opens again.
struct HangUpCase {
    const char* name;
    std::function<void(TermiosPort&)> meet;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class TermiosPortHangUp : public TermiosPortTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(TermiosPortHangUp, LosesThePortWithTheSystemsReason) {
    port.open();
    line.send({7});
    ASSERT_TRUE(line.waitQueued(1));
    EXPECT_EQ(port.lostReason(), "");
    line.hangUp();
    try {
        GetParam().meet(port);
    } catch (const PlatformError&) {
        // A write or a setting raises as well; the loss is what counts here.
    }
    EXPECT_EQ(port.lostReason(), "COM150: the port was lost: Input/output error");
    EXPECT_FALSE(port.waitForInput(platform::clock().nowMs() + 30000));
    port.close();
    EXPECT_EQ(port.lostReason(), "COM150: the port was lost: Input/output error");
}

INSTANTIATE_TEST_SUITE_P(
    Meetings, TermiosPortHangUp,
    ::testing::Values(HangUpCase{"IdleWait", [](TermiosPort& p) { p.waitForInput(platform::clock().nowMs() + 30000); }},
                      HangUpCase{"Read", [](TermiosPort& p) { p.takeAvailable(); }},
                      HangUpCase{"Write", [](TermiosPort& p) { p.write({1, 2, 3}); }},
                      HangUpCase{"Rate", [](TermiosPort& p) { p.setBaud(9600); }},
                      HangUpCase{"ModemLine", [](TermiosPort& p) { p.setDtr(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The master side of a pseudo-terminal whose slave is not open (yet) is no lost port.
TEST(TermiosPortPtyMaster, AFarEndNotYetOpenIsNoLoss) {
    testing_support::TempDir links;
    std::filesystem::create_symlink("/dev/ptmx", links.path() / "COM151");
    ::setenv("FENDRA_PORT_DIR", links.path().c_str(), 1);
    TermiosPort port;
    port.setComNumber(151);
    port.open();
    EXPECT_FALSE(port.waitForInput(platform::clock().nowMs() + 20));
    EXPECT_TRUE(port.takeAvailable().empty());
    EXPECT_EQ(port.lostReason(), "");
    port.close();
    ::unsetenv("FENDRA_PORT_DIR");
}
