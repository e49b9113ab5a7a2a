/*
 * Sends one command through DwlLink::sendCmd to a simulated peer and checks how the reply is
 * judged. A table row holds the command, the bytes the peer answers with, and either the payload
 * or the error text to expect. The answer is scheduled from the time the command arrives, so a
 * reply can come whole, in two parts or not at all. Whether the call succeeds or throws, the test
 * then checks that the command went out with its trailer.
 */
#include "WirePeer.h"

#include "ctrlOrb/DwlLink.h"
#include "ctrlOrb/EngineTexts.h"
#include "ctrlOrb/KernelFraming.h"
#include "foundation/Exceptions.h"
#include "foundation/tests/LogFixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;

namespace {

struct RequestCase {
    const char* name;
    Bytes command;
    int p;
    // Echo, one payload byte and a two-byte trailer make 4; the erase reply has one more byte
    // after its echo and so needs 5.
    std::int16_t minLength;
    Bytes reply; // empty: silent
    Bytes payload;
    // A pointer, so that the text is read while the test runs and not when this table is built.
    const KELMO::Str* error; // the engine text of the failure (nullptr: success)
    const char* suffix = "";
    Bytes rest = {}; // arrives 30 ms after the reply
};

// The suffix tells the failures apart: " 1!" for too few bytes, " 2!" for enough bytes with a
// wrong echo or checksum. Complete silence has its own text and no suffix.
const RequestCase requestCases[] = {
    {"InformationReply", {0xFE}, 0, 4, {0xFE, 0x8C, 0xFE, 0x00}, {0x8C}, nullptr},
    {"EraseReplyWithLeadingByte", {0xEF, 0x00, 0x80, 0x00}, 1, 5, {0xEF, 0x55, 0x00, 0x55, 0x00}, {0x00}, nullptr},
    {"LongerPayloadLeavesLastByteUncovered", {0xFE}, 0, 4, {0xFE, 0x01, 0x02, 0xC1, 0x1F}, {0x01, 0x02}, nullptr},
    {"Silent", {0xFE}, 0, 4, {}, {}, &STR_MSG_NO_KERNEL_RESPONSE},
    {"EchoOnly", {0xFE}, 0, 4, {0xFE}, {}, &STR_MSG_BAD_KERNEL_RESPONSE, " 1!"},
    {"ThreeBytesOfFour", {0xFE}, 0, 4, {0xFE, 0x8C, 0xFE}, {}, &STR_MSG_BAD_KERNEL_RESPONSE, " 1!"},
    {"FourBytesWhereFiveAreNeeded", {0xEF, 0, 0, 0}, 1, 5, {0xEF, 0x55, 0x55, 0x00}, {}, &STR_MSG_BAD_KERNEL_RESPONSE, " 1!"},
    {"WrongEcho", {0xFE}, 0, 4, {0xEE, 0x8C, 0xEE, 0x00}, {}, &STR_MSG_BAD_KERNEL_RESPONSE, " 2!"},
    // The request waits for the minimum length, not just the echo.
    {"ReplyInTwoParts", {0xFE}, 0, 4, {0xFE}, {0x8C}, nullptr, "", {0x8C, 0xFE, 0x00}},
    {"SwappedChecksum", {0xFE}, 0, 4, {0xFE, 0x8C, 0x00, 0xFE}, {}, &STR_MSG_BAD_KERNEL_RESPONSE, " 2!"},
};

class KernelRequest : public LogFixture, public ::testing::WithParamInterface<RequestCase> {};


void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

} // namespace

TEST_P(KernelRequest, Reply) {
    const RequestCase& c = GetParam();
    WirePeer peer;
    WireFixture fixture(peer);
    peer.answer = [&c](InProcessPort& port, const Bytes&, int, std::int64_t at) {
        port.deliver(c.reply, at + 3);
        port.deliver(c.rest, at + 30);
    };
    DwlLink link(DwlParams{});
    link.open("COM1");
    bVect command = c.command;
    bVect framed = c.command;
    appendTrailer(framed);
    if (c.error) {
        try {
            link.sendCmd(command, c.minLength, 500, static_cast<std::uint8_t>(c.p));
            // FAIL returns from the test, so the buffer and wire checks below are skipped when a
            // bad reply is accepted.
            FAIL() << "no error";
        } catch (const KELMO::RunTimeError& e) {
            // Whatever the texts' current translation: an earlier engine may have replaced them.
            const KELMO::Str expected = *c.error + c.suffix;
            EXPECT_EQ(KELMO::Str(e.what()), expected);
            EXPECT_NE(readLog().find(expected), std::string::npos);
        }
    } else {
        EXPECT_EQ(link.sendCmd(command, c.minLength, 500, static_cast<std::uint8_t>(c.p)), c.payload);
    }
    EXPECT_EQ(command, framed); // the caller's buffer keeps its trailer
    Bytes sent;
    // A later write replaces an earlier one, so the last write is compared.
    for (const auto& e : fixture.madePorts().at(0)->events())
        if (e.kind == PortEvent::Kind::Write) sent = e.bytes;
    EXPECT_EQ(sent, framed);
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelRequest, ::testing::ValuesIn(requestCases),
                         [](const auto& info) { return std::string(info.param.name); });
