/*
 * Runs the shell helpers waitText, wakeUpShell and sendShellBlock over an in-process port with a
 * scripted far end. Bytes arrive either because a test schedules them ahead at a virtual time, or
 * because the peer answers a write. The tests then compare the result, the time that passed to the
 * millisecond, and the bytes still pending in the link. Those leftovers matter because the next
 * wait has to find them.
 */
#include "WirePeer.h"

#include "ctrlOrb/ShellLink.h"
#include "foundation/tests/LogFixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The engine's link on a scripted line, on virtual time.
class ShellLinkTest : public LogFixture {
protected:
    ShellLinkTest() { link.open("COM1"); }

    std::string pending() const { return std::string(link.pendingRx().begin(), link.pendingRx().end()); }
    std::int64_t now() { return fixture.clock.nowMs(); }
    int breaks() {
        int n = 0;
        for (const auto& e : fixture.madePorts().front()->events()) n += e.kind == PortEvent::Kind::Break;
        return n;
    }

    // The order is needed: the fixture refers to the peer and installs the clock and port factory,
    // and both must exist before the link. The link is also destroyed first.
    WirePeer peer;
    WireFixture fixture{peer};
    DwlLink link{{}};
};

} // namespace

TEST_F(ShellLinkTest, WaitTextIgnoresCaseAndLeavesWhatFollowsTheText) {
    fixture.madePorts().front()->deliver(text("echo\r\nSEND File to program\r\n\nrest"), now() + 50);
    KELMO::Str received = "Earlier ";
    const std::int64_t start = now();
    EXPECT_TRUE(waitText(link, received, 10, "send FILE to program\r\n\n", 300));
    // The text held before the call is turned to lower case along with the new bytes. Taking stops
    // at the end of the text sought, so "rest" stays in the link.
    EXPECT_EQ(received, "earlier echo\r\nsend file to program\r\n\n");
    EXPECT_EQ(pending(), "rest");
    EXPECT_EQ(now() - start, 50); // found the moment it came
}

TEST_F(ShellLinkTest, WaitTextFindsWhatTheTextAlreadyHoldsWithoutWaiting) {
    KELMO::Str received = "\r\nKolv Terminal\r\n>";
    const std::int64_t start = now();
    EXPECT_TRUE(waitText(link, received, 3, "kolv terminal", 100));
    EXPECT_EQ(received, "\r\nkolv terminal\r\n>");
    EXPECT_EQ(now(), start);
    // No poll at all is no wait at all, whatever the text holds.
    EXPECT_FALSE(waitText(link, received, 0, "kolv terminal", 100));
}

TEST_F(ShellLinkTest, WaitTextGivesUpAfterItsPollsKeepingWhatCame) {
    fixture.madePorts().front()->deliver(text("format"), now() + 10);
    // Arrives just after the last poll: the wait has given up by then.
    fixture.madePorts().front()->deliver(text(" ok"), now() + 301);
    KELMO::Str received;
    const std::int64_t start = now();
    EXPECT_FALSE(waitText(link, received, 3, "format ok", 100));
    // Three polls of 100 ms, all used up although "format" came at 10 ms: a partial match does not
    // end the wait.
    EXPECT_EQ(now() - start, 300);
    EXPECT_EQ(received, "format");
    // Moves the clock from 300 to 301 ms, when the late bytes are due; pump then brings them into
    // the link.
    fixture.clock.advance(1);
    link.pump();
    EXPECT_EQ(pending(), " ok");
}

TEST_F(ShellLinkTest, WaitTextTakesAChatteringShellInOnePass) {
    // A long stream before the text: each byte is looked at once, so this is quick.
    std::string chatter(1 << 20, 'a');
    fixture.madePorts().front()->deliver(text(chatter + "file transfer closed\r\nP"), now() + 1);
    KELMO::Str received;
    EXPECT_TRUE(waitText(link, received, 26, "file transfer closed\r\n", 500));
    // The text sought is 22 bytes long with its line end, and nothing of the 1048576 bytes before
    // it is dropped.
    EXPECT_EQ(received.size(), chatter.size() + 22);
    EXPECT_EQ(pending(), "P");
}

TEST_F(ShellLinkTest, WakeUpBreaksFourTimesWithinASecondAtMost) {
    const std::int64_t start = now();
    wakeUpShell(link);
    EXPECT_EQ(now() - start, 1000);
    EXPECT_EQ(breaks(), 4);
}

TEST_F(ShellLinkTest, WakeUpEndsAtTheFirstByte) {
    // Due after the first break and before the second. The byte that ends the wake-up is not
    // consumed, so a later wait for the prompt can still see it.
    fixture.madePorts().front()->deliver(text(">"), now() + 150);
    const std::int64_t start = now();
    wakeUpShell(link);
    EXPECT_EQ(now() - start, 150);
    EXPECT_EQ(breaks(), 1);
    EXPECT_EQ(pending(), ">");
}

TEST_F(ShellLinkTest, BlockAcceptedWithOneStarPerStartedGroupAndNoX) {
    // One star stands for each started group of 64 bytes: 1024 needs 16, 64 needs 1 and 65 needs
    // 2. An X refuses the block wherever it stands.
    const struct {
        std::size_t size;
        const char* answer;
        bool accepted;
    } cases[] = {{1024, "****************", true},
                 {1024, "***************", false},  // one short
                 {1024, "*X**************", false}, // the count is there, with an error among it
                 {1024, "****************X", false},
                 {1024, "X", false},
                 {1024, "", false},
                 {1, "*", true},
                 {64, "*", true},
                 {65, "**", true},
                 {65, "*", false}};
    for (const auto& c : cases) {
        // Replaced on each pass, before the block is sent, and captures the current case by
        // reference. The answer comes 12 ms after the write.
        peer.answer = [&](InProcessPort& port, const Bytes&, int, std::int64_t at) {
            port.deliver(text(c.answer), at + 12);
        };
        const bVect data(2048, 0x33);
        const std::int64_t start = now();
        EXPECT_EQ(sendShellBlock(link, data, 100, c.size), c.accepted) << c.size << " " << c.answer;
        // An answer that is merely short must be waited for, since more stars could still come.
        // Cases with an X are left out of this time check.
        if (!c.accepted && std::string(c.answer).find('X') == std::string::npos) {
            EXPECT_GE(now() - start, 500) << c.answer;
        }
    }
    // Each block is the data's own bytes, no more.
    const auto events = fixture.madePorts().front()->events();
    std::size_t written = 0;
    for (const auto& e : events)
        if (e.kind == PortEvent::Kind::Write) written += e.bytes.size();
    // The sum of all ten sizes, 6339 bytes. Refused blocks count once as well, so sendShellBlock
    // does not repeat them itself.
    EXPECT_EQ(written, 1024u * 6 + 1 + 64 + 65 + 65);
}
