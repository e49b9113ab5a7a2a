/*
 * Talks to the simulated shell over a serial port on virtual time: web files sent, files read back
 * in blocks, and the faults a setup can order. A test fills a Mode2Setup, start() hands it to the
 * controller and opens the port, and say() and wait() then return the exact bytes to compare. What
 * leaves no trace on the line is checked in the controller's shellRecord().
 */
#include "ShellFixture.h"

using namespace simtest;

namespace {

using K = sim::ShellFaultKind;

class ShellFilesTest : public ShellFixture {
protected:
    // A file the shell receives after "snd 2:": one write, then the idle time that ends it.
    std::string sendWebFile(const std::string& name, const Bytes& data) {
        // What arrives in these 200 ms is dropped, so the result holds only the reaction to the
        // data: one star for 5 bytes, two for 100, none for an empty file.
        say("snd 2:" + name + "\r\n", 200);
        if (!data.empty()) port->write(data);
        return wait(1100);
    }

    static Bytes pattern(std::size_t size) {
        Bytes bytes(size);
        // 13 is odd, so the first 256 bytes take all 256 values; i / 256 then shifts the next run:
        // index 0 holds 0, index 256 holds 3329 mod 256 = 1.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 13 + i / 256);
        return bytes;
    }
};

} // namespace

TEST_F(ShellFilesTest, TheWebDriveIsErasedAndWrittenFileByFileUnderTheNamesAsReceived) {
    sim::Mode2Setup setup;
    int formats = 0;
    setup.onFormat = [&] { ++formats; };
    start(setup);
    // Gives the format something to erase; otherwise the empty drive checked below would prove
    // nothing.
    sendWebFile("old.htm", pattern(10));
    EXPECT_EQ(say("format 2\r\n"), "format 2\r\nformat ok\r\n>");
    EXPECT_EQ(formats, 1);
    EXPECT_TRUE(controller.shellRecord().webDrive.empty());

    const Bytes page = pattern(100);
    EXPECT_EQ(sendWebFile("two words.HTM", page), "**file transfer closed\r\n"); // no status follows
    EXPECT_EQ(sendWebFile("empty.css", {}), "file transfer closed\r\n");
    // A break drops a file being received: it never reaches the drive.
    say("snd 2:dropped.js\r\n", 200);
    port->write(pattern(64));
    // The break must come before the idle time closes the file; the wait after it is long enough
    // to show that no late closing follows.
    port->setBreak(true);
    wait(1100);

    const auto record = controller.shellRecord();
    EXPECT_EQ(record.webDrive, (std::map<std::string, Bytes>{{"two words.HTM", page}, {"empty.css", {}}}));
    // Formatting empties the drive but keeps the list of transfers: 0 is old.htm, 1 two words.HTM,
    // 2 empty.css and 3 the dropped file.
    ASSERT_EQ(record.transfers.size(), 4u);
    EXPECT_EQ(record.transfers[1].file, sim::ShellFile::Web);
    EXPECT_EQ(record.transfers[1].name, "two words.HTM");
    EXPECT_TRUE(record.transfers[1].status.empty());
    EXPECT_FALSE(record.transfers[3].closed);
}

TEST_F(ShellFilesTest, WebDriveFaults) {
    sim::Mode2Setup setup;
    int formats = 0;
    setup.onFormat = [&] { ++formats; };
    // The attempt counts transfers of the named file alone: a.htm goes first, yet the first b.htm
    // still closes normally and the second does not.
    setup.faults = {{.kind = K::EraseUnanswered},
                    {.kind = K::NoClosingLine, .file = sim::ShellFile::Web, .attempt = 2, .name = "b.htm"}};
    start(setup);
    sendWebFile("a.htm", pattern(5));
    EXPECT_EQ(say("format 2\r\n", 3000), "format 2\r\n");
    EXPECT_EQ(formats, 0);
    EXPECT_EQ(controller.shellRecord().webDrive.size(), 1u) << "not erased";

    EXPECT_EQ(sendWebFile("b.htm", pattern(5)), "*file transfer closed\r\n");
    EXPECT_EQ(sendWebFile("b.htm", pattern(5)), "*") << "the second transfer of b.htm";
    EXPECT_EQ(sendWebFile("b.htm", pattern(5)), "*file transfer closed\r\n");
}

TEST_F(ShellFilesTest, PromptOnlyAtTheChosenBreakAfterEachCommandLine) {
    sim::Mode2Setup setup;
    setup.faults = {{.kind = K::PromptAtBreak, .breaks = 3}};
    start(setup);
    for (int round = 0; round < 2; ++round) {
        // Breaks 1 and 2 stay silent, 3 and 4 bring the banner. The command line after them
        // restarts this count, so round 1 begins silent again, while the record's total runs on to
        // 8.
        for (const char* expected : {"", "", "\r\nkolv terminal\r\n>", "\r\nkolv terminal\r\n>"}) {
            port->setBreak(true);
            EXPECT_EQ(wait(10), expected) << "round " << round;
        }
        say("hello\r\n");
    }
    EXPECT_EQ(controller.shellRecord().breaks, 8);
}

TEST_F(ShellFilesTest, ApplicationReadBackInSequenceWithItsExactLayout) {
    sim::Mode2Setup setup;
    const Bytes program = pattern(2500);
    setup.stored[sim::ShellFile::Program] = program;
    start(setup);
    const std::string file = str(program);
    for (int pass = 0; pass < 2; ++pass) {
        // The size query starts the reading from the first byte again.
        EXPECT_EQ(say("getApplication 1,0\r"), "getApplication 1,0\r\n2500\r\n>");
        const std::string echo = "getApplication 1,1000\r\n";
        ASSERT_EQ(echo.size(), 23u);
        // A reply is the echo, the raw bytes and "\r\n>": 23 + 1000 + 3 = 1026 bytes here, 526 for
        // the last block. The data itself contains '>' and '\r', so only the length tells where it
        // ends.
        EXPECT_EQ(say("getApplication 1,1000\r"), echo + file.substr(0, 1000) + "\r\n>");
        EXPECT_EQ(say("getApplication 1,1000\r"), echo + file.substr(1000, 1000) + "\r\n>");
        EXPECT_EQ(say("getApplication 1,1000\r"), echo + file.substr(2000) + "\r\n>");
    }
    EXPECT_EQ(say("getApplication 1,1000\r"), "getApplication 1,1000\r\n\r\n>") << "nothing left";
    // Pages that were never written: size 0, and blocks that bring nothing.
    EXPECT_EQ(say("getApplication 2,0\r"), "getApplication 2,0\r\n0\r\n>");
    EXPECT_EQ(say("getApplication 2,1000\r"), "getApplication 2,1000\r\n\r\n>");
    EXPECT_EQ(say("getApplication 3,0\r"), "getApplication 3,0\r\nunknown command\r\n>");
}

// What arrives after the zavi line is stored once the line falls idle, and comes back as file 2
// with its size of 5.
TEST_F(ShellFilesTest, AcceptedFilesAreTheOnesReadBack) {
    start();
    say("zavi\r\n");
    port->write(text("pages"));
    wait(1200);
    EXPECT_EQ(say("getApplication 2,0\r"), "getApplication 2,0\r\n5\r\n>");
    EXPECT_EQ(say("getApplication 2,1000\r"), "getApplication 2,1000\r\npages\r\n>");
}

TEST_F(ShellFilesTest, ReadBackFaults) {
    const struct {
        sim::ShellFault fault;
        std::vector<std::string> replies; // to the size query, then to one block request
        int lateMs;                       // the block reply comes this much later
    } cases[] = {
        {{.kind = K::SizeLine, .text = "size: 1 2 bytes"},
         {"getApplication 1,0\r\nsize: 1 2 bytes\r\n>", "getApplication 1,1000\r\n0123456789ab\r\n>"}, 0},
        {{.kind = K::NoEcho}, {"12\r\n>", "getApplication 1,1000\r\n0123456789ab\r\n>"}, 0},
        {{.kind = K::BlockExtraByte}, {"", "getApplication 1,1000\r\n0123456789ab\r\n>>"}, 0},
        {{.kind = K::BlockMissingByte}, {"", "getApplication 1,1000\r\n0123456789ab\r\n"}, 0},
        {{.kind = K::SlowReply, .block = 0, .ms = 3000}, {"", "getApplication 1,1000\r\n0123456789ab\r\n>"}, 3000},
    };
    for (const auto& c : cases) {
        sim::Mode2Setup setup;
        setup.stored[sim::ShellFile::Program] = text("0123456789ab");
        setup.faults = {c.fault};
        controller.setMode2(setup);
        port->close();
        openAt(sim::Shell::baud, platform::Parity::None);
        // Sent in every case, even where its reply is not compared, because the size query sets
        // the reading to the first byte.
        const std::string size = say("getApplication 1,0\r");
        if (!c.replies[0].empty()) {
            EXPECT_EQ(size, c.replies[0]) << static_cast<int>(c.fault.kind);
        }
        // With lateMs 0 no time has passed, so nothing can be there yet; with 3000 the reply is
        // still held back and comes within the next 50 ms.
        EXPECT_EQ(say("getApplication 1,1000\r", c.lateMs), "") << static_cast<int>(c.fault.kind);
        EXPECT_EQ(wait(50), c.replies[1]) << static_cast<int>(c.fault.kind);
    }

    // A fault may choose the nth size query.
    sim::Mode2Setup setup;
    setup.stored[sim::ShellFile::Program] = text("0123456789ab");
    // Size queries made under the earlier setups do not count: the second one after this setMode2
    // gets the 0, and the third is normal again.
    setup.faults = {{.kind = K::SizeLine, .attempt = 2, .text = "0"}};
    controller.setMode2(setup);
    for (const std::string expected : {"12", "0", "12"}) {
        EXPECT_EQ(say("getApplication 1,0\r"), "getApplication 1,0\r\n" + expected + "\r\n>");
    }
}
