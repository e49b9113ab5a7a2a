#include "DwlOrb.h"

#include "ShellLink.h"

namespace KELMO::CTRLORB {

namespace {

const char* const reportCommand = "type 1:\\info.txt\r\n";
constexpr std::size_t reportMinLength = 30; // a ">" before this is part of the report, not its end
constexpr int idlePolls = 20;

} // namespace

KELMO::Str DwlOrb::readInfoReport() {
    KELMO::Str text;
    setBaud(shellBaud);
    setBreak(true);
    flushRx();
    sendShellText(*this, reportCommand);
    pump();
    engineSleep(100);
    // Bytes arrive only in the pump after an empty take, so the idle count bounds
    // even a report that never ends: at most 20 pumps.
    int idle = 0;
    bool finished = false;
    // Every pass adds the divisor; the gauge stops at 1000.
    const auto pass = [&] { publishProgress(static_cast<std::uint64_t>(dwlProgress.load()) + progressDivisor, 1); };
    do {
        takeRxWhile(*this, [&](unsigned char b) {
            text += static_cast<char>(b);
            finished = b == '>' && text.size() > reportMinLength;
            pass();
            return !finished;
        });
        if (finished) break;
        // Everything received is taken: this pass finds nothing.
        ++idle;
        engineSleep(100);
        pump();
        pass();
    } while (idle < idlePolls);
    text.replaceAll(reportCommand, "");
    text.replaceAll(">", "");
    setBreak(true);
    return text;
}

} // namespace KELMO::CTRLORB
