#include "DwlOrb.h"

#include "ShellLink.h"

#include "platform/Clock.h"

namespace KELMO::CTRLORB {

namespace {

const char* const reportCommand = "type 1:\\info.txt\r\n";
constexpr std::size_t reportMinLength = 30; // a ">" before this is part of the report, not its end
constexpr int idlePolls = 20;
constexpr int idlePollMs = 100;

} // namespace

KELMO::Str DwlOrb::readInfoReport() {
    KELMO::Str text;
    setBaud(shellBaud);
    setBreak(true);
    flushRx();
    sendShellText(*this, reportCommand);
    pump();
    engineSleep(100);
    // The idle polls are counted in time, one each 100 ms however the bytes come,
    // so they bound even a report that never ends.
    int idle = 0;
    bool finished = false;
    // Every pass adds the divisor; the gauge stops at 1000.
    const auto pass = [&] { publishProgress(static_cast<std::uint64_t>(dwlProgress.load()) + progressDivisor, 1); };
    const auto read = [&] {
        if (finished) return true;
        takeRxWhile(*this, [&](unsigned char b) {
            text += static_cast<char>(b);
            finished = b == '>' && text.size() > reportMinLength;
            pass();
            return !finished;
        });
        return finished;
    };
    while (!read() && idle < idlePolls) {
        // Everything received is taken: this pass finds nothing.
        ++idle;
        pumpUntil(platform::clock().nowMs() + idlePollMs, read);
        pass();
    }
    text.replaceAll(reportCommand, "");
    text.replaceAll(">", "");
    setBreak(true);
    return text;
}

} // namespace KELMO::CTRLORB
