/*
 * Checks how the master opens, closes and switches its port, and what it reports when that fails.
 * Most tests run on the in-process port, where settings and events can be read back, with a log
 * fixture beneath to read the log. The last test swaps in a port whose close throws, installed
 * through the process-wide factory, and catches the messages shown to the user. The factory must
 * be set before a master is constructed, since the master gets its port from there.
 */
#include "modbus/tests/ScriptedSlave.h"

#include "foundation/tests/LogFixture.h"
#include "platform/MessagePresenter.h"
#include "platform/PlatformError.h"

#include <string>
#include <utility>
#include <vector>

using platform::PortEvent;
using Kind = platform::PortEvent::Kind;

namespace {

using MasterLines = testing_support::MasterOnScriptedLine<LogFixture>;

// Opens only when allowed to, like a device that may be missing or busy.
struct RefusingSlave : testing_support::ScriptedSlave {
    bool acceptOpen(platform::InProcessPort&) override { return false; }
};

} // namespace

TEST_F(MasterLines, OpenComAppliesTheSettingsWithBothLinesOff) {
    master->SetDTR(0); // left on by an earlier user: OpenCom switches it off
    // Parity number 2 is Even, followed by one stop bit.
    ASSERT_TRUE(master->OpenCom(7, 19200, 2, 1, true));
    EXPECT_TRUE(master->IsOpen());
    EXPECT_EQ(port->comNumber(), 7);
    EXPECT_EQ(port->baud(), 19200);
    EXPECT_EQ(port->parity(), platform::Parity::Even);
    EXPECT_EQ(port->stopBits(), 1);
    const auto events = port->events();
    // The SetDTR call on the closed port adds no event, so these three come from OpenCom alone.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::Open);
    // RTS goes before DTR: DTR falling while RTS is still up is the programming-mode edge.
    EXPECT_EQ(events[1].kind, Kind::Rts);
    EXPECT_EQ(events[1].value, 0);
    EXPECT_EQ(events[2].kind, Kind::Dtr);
    EXPECT_EQ(events[2].value, 0);
}

TEST_F(MasterLines, ParityNumbersMapAndUnknownOnesMeanNone) {
    const struct {
        int number;
        platform::Parity parity;
    } cases[] = {{0, platform::Parity::None}, {1, platform::Parity::Odd},  {2, platform::Parity::Even},
                 {3, platform::Parity::Mark}, {4, platform::Parity::Space}, {9, platform::Parity::None},
                 {-1, platform::Parity::None}};
    for (const auto& c : cases) {
        // The port is still open from the previous round, so this also shows that OpenCom can be
        // called again without CloseCom and takes over the new settings.
        ASSERT_TRUE(master->OpenCom(3, 9600, c.number, 2, true));
        EXPECT_EQ(port->parity(), c.parity) << c.number;
        EXPECT_EQ(port->stopBits(), 2);
    }
}

// The level is inverted: 0 raises the line, and a nonzero value, negative ones included, drops it.
TEST_F(MasterLines, LevelZeroSwitchesALineOn) {
    open();
    master->SetDTR(0);
    EXPECT_TRUE(port->wireDtr());
    master->SetRTS(0);
    EXPECT_TRUE(port->wireRts());
    master->SetDTR(1);
    EXPECT_FALSE(port->wireDtr());
    master->SetRTS(-5);
    EXPECT_FALSE(port->wireRts());
    EXPECT_TRUE(master->CloseCom());
    EXPECT_FALSE(master->IsOpen());
    // Closing a port that is already closed counts as success.
    EXPECT_TRUE(master->CloseCom());
}

TEST_F(MasterLines, APortThatCannotOpenIsOnlyLogged) {
    RefusingSlave refusing;
    // Replaces the fixture's slave as the port's peer, so the refusal comes from the device side
    // while the settings themselves are valid.
    port->attach(&refusing);
    EXPECT_FALSE(master->OpenCom(5, 19200, 2, 1, true));
    EXPECT_FALSE(master->IsOpen());
    const KELMO::Str log = readLog();
    EXPECT_NE(log.find("TModbusMaster::OpenCom"), std::string::npos);
    // Without a translation database the text is its id.
    EXPECT_NE(log.find("STR_MSG_EXCEPTION_COM_OPEN: COM5 cannot be opened"), std::string::npos) << log;
}

TEST_F(MasterLines, ASettingTheLineRefusesFailsTheOpenWithoutALogLine) {
    // A baud rate of 0 is the refused setting. Unlike a device that will not open, it leaves the
    // log empty.
    EXPECT_FALSE(master->OpenCom(5, 0, 2, 1, true));
    EXPECT_FALSE(master->IsOpen());
    EXPECT_EQ(readLog(), "");
    EXPECT_EQ(stats().timeout, 100);
}

TEST_F(MasterLines, TheDestructorClosesThePort) {
    open();
    master->SetDTR(0);
    // The port goes with its master and the fixture's port pointer dangles from here on, so the
    // closing events are read from the slave, which outlives both.
    master.reset();
    ASSERT_GE(slave.seen.size(), 2u);
    // DTR is handled before the close, so it is the last event but one.
    EXPECT_EQ(slave.seen[slave.seen.size() - 2], Kind::Dtr);
    EXPECT_EQ(slave.seen.back(), Kind::Close);
}

namespace {

// A port stuck open: closing it always fails, like a driver that refuses to let go.
struct UnclosablePort : platform::SerialPort {
    void setComNumber(int) override {}
    int comNumber() const override { return 0; }
    void setBaud(int) override {}
    int baud() const override { return 19200; }
    void setParity(platform::Parity) override {}
    platform::Parity parity() const override { return platform::Parity::None; }
    void setStopBits(int) override {}
    int stopBits() const override { return 1; }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    bool dtr() const override { return false; }
    bool rts() const override { return false; }
    // Counts the calls, so that the test can prove open was not reached.
    void open() override { ++opens; }
    void close() override { throw platform::PlatformError("cannot close"); }
    // Reporting open at all times makes the master really attempt the close instead of skipping
    // it.
    bool isOpen() const override { return true; }
    void setBreak(bool) override {}
    void flushInput() override {}
    void flushOutput() override {}
    void write(const platform::Bytes&) override {}
    platform::Bytes takeAvailable() override { return {}; }
    bool waitForInput(std::int64_t) override { return false; }
    int opens = 0;
};

} // namespace

TEST(MasterOnAPortThatCannotClose, OpenComShowsTheErrorAndDoesNotOpen) {
    UnclosablePort* port = nullptr;
    // The master owns the port it gets from here. The raw pointer kept for the test is valid only
    // while that master lives, which is why opens is checked inside the block.
    platform::setSerialPortFactory([&port] {
        auto created = std::make_unique<UnclosablePort>();
        port = created.get();
        return created;
    });
    std::vector<std::pair<platform::MessageKind, std::u16string>> shown;
    platform::setMessagePresenter(
        [&shown](platform::MessageKind kind, const std::u16string& text) { shown.emplace_back(kind, text); });
    {
        MODBUS::TModbusMaster master;
        EXPECT_FALSE(master.CloseCom());
        // OpenCom closes an open port first. When that fails it gives up before calling open, so
        // the old connection is not opened over.
        EXPECT_FALSE(master.OpenCom(3, 19200, 2, 1, true));
        EXPECT_EQ(port->opens, 0);
    } // the destructor's failing close stays quiet
    // The presenter and the factory hold references to locals of this test, so both are taken out
    // before those locals end.
    platform::setMessagePresenter({});
    platform::setSerialPortFactory({});

    // The close fails in CloseCom, in OpenCom and in the destructor, yet a single message is
    // shown.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, platform::MessageKind::Error);
    // Without a translation database the text is its id.
    EXPECT_EQ(shown[0].second, u"STR_MSG_CANNOT_CLOSE_COM_PORT");
}
