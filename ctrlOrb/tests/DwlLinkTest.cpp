#include "WirePeer.h"

#include "ctrlOrb/DwlLink.h"
#include "foundation/Exceptions.h"
#include "foundation/tests/LogFixture.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

class DwlLinkTest : public LogFixture {
protected:
    explicit DwlLinkTest(DwlParams params = {}) : link(params) {}

    InProcessPort& wire() { return *fixture.madePorts().at(0); }

    std::vector<PortEvent> eventsOf(PortEvent::Kind kind) {
        std::vector<PortEvent> out;
        for (const auto& e : wire().events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    WirePeer peer;
    WireFixture fixture{peer};
    DwlLink link;
};

struct Reply {
    int toSending; // index of the write it answers
    Bytes bytes;
    int afterMs;   // delay after that write
};

struct TransactCase {
    const char* name;
    std::vector<Reply> replies;
    int timeoutMs;
    bool resend;
    std::uint8_t ok;
    std::uint8_t alt;
    std::int16_t minCount;
    std::int16_t result;
    Bytes reply;
    std::vector<int> sendTimes; // relative to the first write
    std::optional<int> endsAt;  // clock when transact returns, relative to the first write
    const char* logged;         // the wrong-bytes line, or nullptr when none is written
};

const TransactCase transactCases[] = {
    {"OkByteAnywhere", {{0, {0x06, 0x15, 0x11}, 5}}, 1000, false, 0x11, 0xFF, 1, 1, {0x06, 0x15, 0x11}, {0}, {}, nullptr},
    {"TooFewBytesTimesOut", {{0, {0x06, 0x15, 0x11}, 5}}, 1000, false, 0x11, 0xFF, 4, 0, {0x06, 0x15, 0x11}, {0}, 1000,
     "Received wrong bytes '0x06', '0x15', '0x11', "},
    {"AlternativeByte", {{0, {0x58}, 5}}, 1000, false, 0xFF, 0x58, 1, 2, {0x58}, {0}, {}, nullptr},
    {"OkWinsOverAlternative", {{0, {0x58, 0x11}, 5}}, 1000, false, 0x11, 0x58, 2, 1, {0x58, 0x11}, {0}, {}, nullptr},
    // Each byte is judged the moment it arrives: the exchange ends with the third.
    {"AnyBytesCount", {{0, {0x01}, 5}, {0, {0x02}, 15}, {0, {0x03}, 25}}, 1000, false, 0xFF, 0xFF, 3, 1,
     {0x01, 0x02, 0x03}, {0}, 25, nullptr},
    {"WrongBytesInUpperCaseHex", {{0, {0xAB, 0x0C}, 5}}, 100, false, 0x11, 0xFF, 1, 0, {0xAB, 0x0C}, {0}, 100,
     "Received wrong bytes '0xAB', '0x0C', "},
    {"SilentTimesOut", {}, 100, false, 0x11, 0xFF, 1, 0, {}, {0}, 100, "Received wrong bytes "},
    {"ZeroTimeoutNoCycle", {{0, {0x11}, 0}}, 0, false, 0x11, 0xFF, 1, 0, {0x11}, {0}, 0, "Received wrong bytes '0x11', "},
    {"NegativeTimeoutNoCycle", {}, -5, false, 0x11, 0xFF, 1, 0, {}, {0}, 0, "Received wrong bytes "},
    {"ResendUntilThirdSending", {{0, {0xAA}, 5}, {2, {0x11}, 5}}, 1000, true, 0x11, 0xFF, 1, 1, {0x11}, {0, 40, 70}, 75,
     nullptr},
    // A reply within a cycle is judged when it comes: no resending follows it.
    {"ResendStopsAtAReplyWithinTheCycle", {{0, {0x11}, 35}}, 1000, true, 0x11, 0xFF, 1, 1, {0x11}, {0}, 35, nullptr},
    // Only the bytes since the latest sending are judged: a late answer to the first does not count.
    {"ResendJudgesOnlyTheLatestSending", {{0, {0xAA}, 35}, {1, {0x11}, 10}}, 1000, true, 0x11, 0xFF, 1, 1, {0x11},
     {0, 40}, 50, nullptr},
    {"ResendKeepsPacing", {}, 100, true, 0x11, 0xFF, 1, 0, {}, {0, 40, 70, 110}, 150, "Received wrong bytes "},
    // The minimum count is signed: a negative one asks for no more than the awaited byte.
    {"NegativeMinimumCount", {{0, {0x11}, 5}}, 1000, false, 0x11, 0xFF, -1, 1, {0x11}, {0}, 5, nullptr},
    // Bytes that come with the ok byte stay behind it; later ones are no part of the reply.
    {"BytesWithTheOkByteStayBehindIt", {{0, {0x11, 0x22}, 5}, {0, {0x33}, 6}}, 1000, false, 0x11, 0xFF, 1, 1,
     {0x11, 0x22}, {0}, 5, nullptr},
    // A reply that comes only when the time is up is in the reply, but not judged.
    {"ReplyAtTheTimeOutIsNotJudged", {{0, {0x11}, 100}}, 100, false, 0x11, 0xFF, 1, 0, {0x11}, {0}, 100,
     "Received wrong bytes '0x11', "},
    // The minimum count is awaited, however the reply is split.
    {"SplitReplyWaitsForItsCount", {{0, {0xED}, 3}, {0, {0x00, 0x12}, 9}, {0, {0x34}, 27}}, 1000, false, 0xED, 0xFF, 4,
     1, {0xED, 0x00, 0x12, 0x34}, {0}, 27, nullptr},
};

class TransactTable : public DwlLinkTest, public ::testing::WithParamInterface<TransactCase> {};


void PrintTo(const TransactCase& c, std::ostream* os) { *os << c.name; }

} // namespace

TEST_P(TransactTable, Exchange) {
    const TransactCase& c = GetParam();
    peer.answer = [&c](InProcessPort& port, const Bytes&, int index, std::int64_t at) {
        for (const auto& r : c.replies)
            if (r.toSending == index) port.deliver(r.bytes, at + r.afterMs);
    };
    link.open("COM3");
    bVect reply{0x99};
    const std::int16_t result = link.transact({0x42}, reply, c.timeoutMs, c.resend, c.ok, c.alt, c.minCount);
    const std::int64_t end = fixture.clock.nowMs();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(reply, c.reply);

    const auto writes = eventsOf(PortEvent::Kind::Write);
    ASSERT_GE(writes.size(), 1u);
    std::vector<int> times;
    for (const auto& w : writes) times.push_back(static_cast<int>(w.timeMs - writes[0].timeMs));
    EXPECT_EQ(times, c.sendTimes);
    if (c.endsAt) {
        EXPECT_EQ(end - writes[0].timeMs, *c.endsAt);
    }

    const KELMO::Str log = readLog();
    if (c.logged) {
        // One line of the engine's, under the function name "LOGBUFFER", ending in the message.
        const std::size_t at = log.find(c.logged);
        ASSERT_NE(at, std::string::npos) << log;
        const std::size_t lineStart = log.rfind('\n', at) + 1;
        const std::string line = log.substr(lineStart, log.find('\r', at) - lineStart);
        EXPECT_NE(line.find("\tDwlLink.cpp\t"), std::string::npos) << line; // the source file, with its extension
        EXPECT_NE(line.find("\tLOGBUFFER:"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.logged)), c.logged) << line;
    } else {
        EXPECT_EQ(log.find("Received wrong bytes"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransactTable, ::testing::ValuesIn(transactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DwlLinkTest, TransactFlushesOldBytesBeforeSending) {
    link.open("COM3");
    wire().deliver({0x11}, fixture.clock.nowMs());
    link.pump();
    EXPECT_EQ(link.rxCount(), 1u);
    bVect reply;
    EXPECT_EQ(link.transact({0x42}, reply, 50, false, 0x11, 0xFF, 1), 0);
    EXPECT_TRUE(reply.empty());
}

TEST_F(DwlLinkTest, BytesAfterTheExchangeWaitForTheNextLook) {
    peer.answer = [](InProcessPort& port, const Bytes&, int, std::int64_t at) {
        port.deliver({0x11}, at + 5);
        port.deliver({0x22}, at + 6);
    };
    link.open("COM3");
    bVect reply;
    EXPECT_EQ(link.transact({0x42}, reply, 1000, false, 0x11, 0xFF, 1), 1);
    EXPECT_EQ(reply, bVect{0x11});
    fixture.clock.advance(1);
    link.pump();
    EXPECT_EQ(link.pendingRx(), bVect{0x22});
}

TEST_F(DwlLinkTest, TransactRetryRepeatsUntilAnAnswer) {
    link.open("COM3");
    bVect reply;
    EXPECT_EQ(link.transactRetry({0x42}, reply, 100, 2, 0x11), 0);
    EXPECT_EQ(eventsOf(PortEvent::Kind::Write).size(), 3u);

    peer.answer = [](InProcessPort& port, const Bytes&, int index, std::int64_t at) {
        if (index == 4) port.deliver({0x11}, at + 5);
    };
    EXPECT_EQ(link.transactRetry({0x42}, reply, 100, 5, 0x11), 1);
    EXPECT_EQ(eventsOf(PortEvent::Kind::Write).size(), 5u);
    EXPECT_EQ(link.transactRetry({0x42}, reply, 100, -1, 0x11), 0);
    EXPECT_EQ(eventsOf(PortEvent::Kind::Write).size(), 5u);
}

// The hook runs between the exchanges only, and what it raises ends the retries there.
TEST_F(DwlLinkTest, TransactRetryAsksBeforeEachRetry) {
    link.open("COM3");
    bVect reply;
    int asked = 0;
    EXPECT_EQ(link.transactRetry({0x42}, reply, 100, 2, 0x11, [&] { ++asked; }), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(eventsOf(PortEvent::Kind::Write).size(), 3u);

    struct Stop {};
    asked = 0;
    EXPECT_THROW(link.transactRetry({0x42}, reply, 100, 20, 0x11,
                                    [&] {
                                        if (++asked == 2) throw Stop{};
                                    }),
                 Stop);
    EXPECT_EQ(eventsOf(PortEvent::Kind::Write).size(), 3u + 2u);
}

TEST_F(DwlLinkTest, TakeRxTakesWholeCountsOnly) {
    link.onRxAvail({1, 2, 3});
    EXPECT_TRUE(link.takeRx(4).empty());
    EXPECT_EQ(link.rxCount(), 3u);
    EXPECT_EQ(link.takeRx(2), (bVect{1, 2}));
    EXPECT_EQ(link.rxCount(), 1u);
}

TEST_F(DwlLinkTest, OpenReleasesBothLinesBeforeOpening) {
    link.setDtr(0);
    link.setRts(0);
    link.open("COM7");
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(wire().comNumber(), 7);
    EXPECT_FALSE(wire().wireDtr());
    EXPECT_FALSE(wire().wireRts());
    // The controller never sees a line asserted: they are released before the port opens.
    for (const auto& e : wire().events()) {
        if (e.kind == PortEvent::Kind::Dtr || e.kind == PortEvent::Kind::Rts) {
            EXPECT_EQ(e.value, 0) << toString(e.kind);
        }
    }
    link.close();
    link.close();
    EXPECT_FALSE(link.isOpen());
}

TEST_F(DwlLinkTest, OpenFailures) {
    try {
        link.open("7");
        FAIL();
    } catch (const KELMO::RunTimeError& e) {
        EXPECT_STREQ(e.what(), "Cannot open COM port 0");
    }
    EXPECT_TRUE(wire().events().empty());
    EXPECT_NE(readLog().find("\tDwlLink.cpp\tDwlOrb::open:"), std::string::npos) << readLog();
    EXPECT_NE(readLog().find("Cannot open COM port 0"), std::string::npos);
    EXPECT_THROW(link.open("COMx"), platform::PlatformError);

    wire().vanish();
    try {
        link.open("COM4");
        FAIL();
    } catch (const KELMO::RunTimeError& e) {
        EXPECT_STREQ(e.what(), "Cannot open COM port 4\nCOM4 does not exist");
    }
}

TEST_F(DwlLinkTest, SendRawReportsAClosedPort) {
    EXPECT_FALSE(link.sendRaw({1}));
    link.open("COM1");
    EXPECT_TRUE(link.sendRaw({1}));
}
