#include "ShellLink.h"

#include "platform/Clock.h"

#include <algorithm>

namespace KELMO::CTRLORB {

namespace {

constexpr int ackTimeoutMs = 500;
constexpr int wakeRoundMs = 100;

char lowerByte(unsigned char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); }

bool endsWith(const KELMO::Str& text, const KELMO::Str& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool waitText(DwlLink& link, KELMO::Str& received, int maxPolls, const KELMO::Str& expected, int pollMs) {
    if (maxPolls <= 0) return false;
    const KELMO::Str wanted = expected.toLower();
    received.makeLower();
    bool found = received.find(wanted) != KELMO::Str::npos;
    // Each byte is lowered once and only the tail is compared: before it came the text was not there.
    const auto search = [&] {
        if (found) return true;
        takeRxWhile(link, [&](unsigned char b) {
            received += lowerByte(b);
            found = endsWith(received, wanted);
            return !found;
        });
        return found;
    };
    // Bytes are searched as they arrive; the polls only count the time.
    for (int polls = 0; !search() && polls < maxPolls; ++polls)
        link.pumpUntil(platform::clock().nowMs() + pollMs, search);
    return found;
}

void wakeUpShell(DwlLink& link) {
    const auto answered = [&link] { return link.rxCount() > 0; };
    int round = 0;
    do {
        if (round % 3 == 0) link.setBreak(true);
        if (!answered()) {
            ++round;
            link.pumpUntil(platform::clock().nowMs() + wakeRoundMs, answered);
        }
    } while (!answered() && round < 10);
}

bool sendShellText(DwlLink& link, const KELMO::Str& text) { return link.sendRaw(bVect(text.begin(), text.end())); }

bool sendShellBlock(DwlLink& link, const bVect& data, std::size_t first, std::size_t count) {
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(first);
    const bVect block(begin, begin + static_cast<std::ptrdiff_t>(count));
    const auto acks = static_cast<std::int16_t>((count + shellAckGroup - 1) / shellAckGroup);
    bVect reply;
    const bool counted = link.transact(block, reply, ackTimeoutMs, false, shellAck, shellError, acks) == 1;
    // The count may be complete with an "X" among the bytes: the shell has reported an error all the same.
    return counted && std::find(reply.begin(), reply.end(), shellError) == reply.end();
}

} // namespace KELMO::CTRLORB
