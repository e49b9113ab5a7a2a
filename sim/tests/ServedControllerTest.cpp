// The controller served on a pseudo-terminal, driven through the termios port the
// program uses, on the real clock: the rate chooses what answers.
#include "ServedLine.h"
#include "SimFixture.h"

#include "sim/KernelFraming.h"

#include "platform/SerialDevices.h"
#include "platform/TermiosPort.h"
#include "platform/tests/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

using platform::Bytes;
using platform::Parity;
using simtest::modbusRead;
using simtest::hex;
using simtest::ServedLine;
using simtest::takeUntil;
using testing_support::takeFromPort;

namespace {

// Joins a served controller and a real port by the number 99. The port is declared after the line
// and so is destroyed first, while the controller is still being served.
class ServedControllerTest : public ::testing::Test {
protected:
    ServedControllerTest() { port.setComNumber(99); }

    // On the real clock the caller says how many bytes to wait for. The result can be shorter, so
    // tests check its size before taking it apart.
    Bytes exchange(const Bytes& request, std::size_t replyLength) {
        port.write(request);
        return takeFromPort(port, replyLength);
    }
    std::string say(const std::string& text, const std::string& tail) {
        port.write(Bytes(text.begin(), text.end()));
        return takeUntil(port, tail);
    }

    ServedLine line;
    platform::TermiosPort port;
};

Bytes kernelCommand(Bytes command) {
    // The trailer is worked out over the bare command before it is appended.
    const auto trailer = sim::trailerOf(command);
    command.insert(command.end(), trailer.begin(), trailer.end());
    return command;
}

// Leaves out the times, which differ from run to run on the real clock.
std::vector<sim::Mode> modesEntered(const sim::Controller& controller) {
    std::vector<sim::Mode> modes;
    for (const auto& change : controller.modeChanges()) modes.push_back(change.mode);
    return modes;
}

// Waits for a state of the controller's own thread, up to a generous bound.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so it is checked at least once and a state
    // already reached returns without sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST_F(ServedControllerTest, TheRateChoosesRunModeTheBootRomOrTheKernel) {
    sim::Mode0Setup setup;
    setup.blocks = {{0, 0x100}};
    line.controller().setMode0(setup);
    line.controller().setIdentity({"TK-100", "TK1", 7});
    // Address, function and a count of 10 for five registers, with "TK1" padded by zeros. Two CRC
    // bytes bring the reply to 15 and are left out of the comparison.
    const Bytes family{1, 3, 10, 'T', 'K', '1', 0, 0, 0, 0, 0, 0, 0};
    const Bytes value{1, 3, 2, 0, 7};

    port.setParity(Parity::Even);
    port.open();
    Bytes answer = exchange(modbusRead(sim::familyRegister, 5), 15);
    ASSERT_EQ(answer.size(), 15u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 13), family);

    port.setParity(Parity::None);
    port.setBaud(setup.bootRate);
    EXPECT_EQ(exchange(hex("18"), 1), hex("11"));
    EXPECT_EQ(exchange(hex("40 00 00 00 00"), 1), hex("40"));

    port.setBaud(setup.kernelRate);
    const Bytes info = exchange(kernelCommand({sim::kernelInfo}), 4);
    // The size must be 4 before the iterators are used; the last two bytes are not compared.
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 2), (Bytes{sim::kernelInfo, setup.frameSize}));

    // Back at the boot rate the kernel is gone and the boot ROM answers anew.
    port.setBaud(setup.bootRate);
    EXPECT_EQ(exchange(hex("18"), 1), hex("11"));
    EXPECT_FALSE(line.controller().kernelRunning());

    port.setParity(Parity::Even);
    port.setBaud(sim::modbusBaud);
    answer = exchange(modbusRead(sim::valueRegister, 1), 7);
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 5), value);
    // Programming appears twice, as the boot rate was chosen twice, and the return to the Modbus
    // settings ends in Run.
    EXPECT_EQ(modesEntered(line.controller()),
              (std::vector<sim::Mode>{sim::Mode::Programming, sim::Mode::Run, sim::Mode::Programming, sim::Mode::Run}));
}

TEST_F(ServedControllerTest, TheChangeToTheShellsRateWakesItAndItServesOnAfterARestart) {
    sim::Mode2Setup setup;
    // These waits pass in real time: 200 ms of silence close the file, and 300 ms pass before the
    // controller is back.
    setup.eofIdleMs = 200;
    setup.usb.backMs = 300;
    line.controller().setMode2(setup);

    port.setParity(Parity::Even);
    port.open();
    EXPECT_EQ(exchange(modbusRead(sim::valueRegister, 1), 7).size(), 7u) << "the shell's controller runs";
    // The engine's way in: the shell's rate, then a break the line does not carry.
    port.setParity(Parity::None);
    port.setBaud(sim::Shell::baud);
    port.setBreak(true);
    // Changing the rate and asking for a break bring one prompt together, which the count of one
    // break at the end confirms.
    EXPECT_EQ(takeUntil(port, ">"), "\r\nkolv terminal\r\n>");

    const std::string goAhead = "send file to program user space\r\n\n";
    EXPECT_EQ(say("program\r\n", goAhead), "program\r\n" + goAhead);
    Bytes file(100);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i * 3);
    port.write(file);
    // 100 bytes are one full group of 64 and a short one of 36, hence two stars.
    EXPECT_EQ(takeUntil(port, "P\r\n>"), "**file transfer closed\r\nP\r\n>");
    EXPECT_EQ(line.controller().shellRecord().kept.at(sim::ShellFile::Program), file);

    // The accepted application restarts the controller; it comes back on its own.
    const auto backAgain = [&] {
        // One copy serves both the size and the entries, since the controller's thread may add
        // changes between two calls. The test for n >= 2 keeps n - 2 from wrapping around.
        const auto changes = line.controller().presenceChanges();
        const auto n = changes.size();
        return n >= 2 && changes[n - 2].presence == sim::Presence::Restarting && changes[n - 1].presence == sim::Presence::Port;
    };
    ASSERT_TRUE(eventually(backAgain));
    EXPECT_EQ(line.controller().shellRecord().restarts, 1);
    // The port was neither reopened nor given a new break, so the shell serves on over the same
    // open port after the restart.
    EXPECT_EQ(say("hello\r\n", "command\r\n>"), "hello\r\nunknown command\r\n>");
    EXPECT_EQ(line.controller().shellRecord().breaks, 1);
}

TEST_F(ServedControllerTest, ItsLinkIsAListedPortUntilItGoes) {
    const auto listed = [](int number) {
        const auto devices = platform::listSerialDevices();
        return std::any_of(devices.begin(), devices.end(),
                           [&](const platform::SerialDevice& d) { return d.name == "COM" + std::to_string(number); });
    };
    EXPECT_TRUE(listed(99));
    // The number 99 is already taken in this folder, so a second controller can't be served under
    // it.
    EXPECT_THROW(sim::ServedController(99, line.folder.path()), std::runtime_error);
    {
        // Lives until the end of the inner block; its destruction takes away both the link and the
        // listed port, as checked below.
        sim::ServedController other(98, line.folder.path());
        EXPECT_EQ(std::filesystem::read_symlink(other.link()), other.devicePath());
        EXPECT_TRUE(listed(98));
    }
    // symlink_status looks at the link itself. Following it would also report nothing for a link
    // left behind whose device is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(line.folder.path() / "COM98")));
    EXPECT_FALSE(listed(98));
    EXPECT_TRUE(listed(99));
    // A served controller leaves the process's own ports alone.
    EXPECT_NE(dynamic_cast<platform::TermiosPort*>(platform::makeSerialPort().get()), nullptr);
}
