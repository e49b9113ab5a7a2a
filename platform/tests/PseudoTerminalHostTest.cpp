// The host's end of a pseudo-terminal against the termios port a program opens on
// the other side, through a "COMn" link in a private port folder.
#include "platform/PseudoTerminalHost.h"
#include "platform/TermiosPort.h"
#include "platform/tests/PseudoTerminal.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using platform::Bytes;
using platform::Parity;
using platform::PseudoTerminalHost;
using platform::TermiosPort;
using testing_support::takeFromPort;

namespace {

constexpr int com = 151;

class PseudoTerminalHostTest : public ::testing::Test {
protected:
    PseudoTerminalHostTest() {
        std::filesystem::create_symlink(host.devicePath(), links.path() / ("COM" + std::to_string(com)));
        ::setenv("FENDRA_PORT_DIR", links.path().c_str(), 1);
        port.setComNumber(com);
    }
    ~PseudoTerminalHostTest() override { ::unsetenv("FENDRA_PORT_DIR"); }

    // What the program wrote, until count bytes have come or a generous bound has passed.
    Bytes hear(std::size_t count) {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            const Bytes got = host.receive(50);
            out.insert(out.end(), got.begin(), got.end());
        }
        return out;
    }

    PseudoTerminalHost host;
    testing_support::TempDir links;
    TermiosPort port;
};

} // namespace

TEST_F(PseudoTerminalHostTest, TheProgramsRateShowsOnTheHostWhateverItsParity) {
    EXPECT_EQ(host.programBaud(), 19200); // before any program opened the line
    port.setBaud(9600);
    port.setParity(Parity::Even);
    port.open();
    EXPECT_EQ(host.programBaud(), 9600);
    // Table rates, and rates only termios2 can set.
    for (const int baud : {19200, 57600, 115200, 921600, 250000, 31250}) {
        port.setBaud(baud);
        EXPECT_EQ(host.programBaud(), baud);
    }
    port.close();
    EXPECT_EQ(host.programBaud(), 31250) << "the line keeps the last rate after the program closes";
}

TEST_F(PseudoTerminalHostTest, BytesPassBothWaysAcrossTheProgramReopeningItsPort) {
    for (int round = 0; round < 2; ++round) {
        port.open();
        // A break shows nothing on a pseudo-terminal and does not fail.
        port.setBreak(true);
        port.setBreak(false);
        const Bytes request{0x00, 0x0D, 0x0A, 0xFF, static_cast<unsigned char>(round)};
        port.write(request);
        EXPECT_EQ(hear(request.size()), request);
        const Bytes reply{0x11, 0x0D, 0x00};
        host.send(reply);
        EXPECT_EQ(takeFromPort(port, reply.size()), reply);
        port.close();
    }
}

TEST_F(PseudoTerminalHostTest, AProgramThatReadsNothingNeverBlocksTheHost) {
    port.open();
    // Far more than the kernel buffers: the rest is lost, and send returns.
    host.send(Bytes(1 << 20, 0x55));
    host.send(Bytes(1 << 16, 0xAA));
    const Bytes request{1, 2, 3};
    port.write(request);
    EXPECT_EQ(hear(request.size()), request);
}
