/*
 * Sends one file, the ZAVI pages or the program, to the controller's shell and decides from the
 * shell's answers whether it was taken. dwlProgMode2 wakes the shell, gives the command, waits for
 * the go-ahead, hands the bytes to sendFileBlocks, then waits for the closing text and a status
 * letter, in that order. A stop or a missing go-ahead leaves as an exception from the status loop.
 * Other failures return false with their texts, and the shared dwlRetryCount tells
 * transferMode2File whether to try again.
 */
#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"
#include "ShellLink.h"
#include "texts/Commonlangstr.h"

#include "platform/Clock.h"

#include <algorithm>

namespace KELMO::CTRLORB {

namespace {

const char* const mode2Function = "DwlOrb::dwlProgMode2";

constexpr int blockPauseMs = 5;
constexpr int statusLength = 3; // the letter, then the end of its line
// With silence on the line the status wait lasts at most 50 passes of 5 polls of 100 ms, about 25
// s.
constexpr int statusPasses = 50;
constexpr int statusPollsPerPass = 5;
constexpr int statusPollMs = 100;

// The text of the shell's status letter for a file it has checked; only "P" accepts the file.
KELMO::Str statusText(int letter) {
    switch (letter) {
    case 'D': return STR_FILE_TRANSFER_DONE;
    case 'O': return STR_FLASH_OK;
    case 'C': return KELMO::STR_MSG_CRC_ERROR;
    case 'F': return STR_FLASH_ERROR;
    case 'P': return STR_TO_BE_PROGRAM;
    case 'A': return STR_ABSENT;
    case 'R': return STR_REPORT_DONE;
    case 'W': return STR_BAD_PASSWORD;
    case 'V': return STR_BAD_VENDOR;
    case 'H': return STR_BAD_HARDWARE;
    case 'T': return STR_BAD_FILE_TYPE;
    default: return "Unknown error";
    }
}

} // namespace

// Stops at the first refused block without resending it, so a retry starts the whole file again.
// An empty file returns Sent with nothing transmitted. Raising Aborted as an exception is left to
// the caller, which first lets the shell close the file.
DwlOrb::BlockOutcome DwlOrb::sendFileBlocks(const bVect& data, const char* function, int pauseMs,
                                            const KELMO::Str& refusedTrace) {
    std::size_t sent = 0;
    unsigned block = 0;
    while (sent < data.size()) {
        ++block;
        dwlPhaseText = STR_MSG_WRITING_BLOCK + " " + block;
        // Tested between blocks only, so a stop never cuts a block in half.
        if (terminated.load()) return BlockOutcome::Aborted;
        const std::size_t n = std::min(data.size() - sent, shellBlockSize);
        if (!sendShellBlock(*this, data, sent, n)) {
            DWL_LOG(function, refusedTrace);
            engineSleep(pauseMs);
            return BlockOutcome::Refused;
        }
        engineSleep(pauseMs);
        sent += n;
        publishProgress(sent, progressDivisor);
    }
    return BlockOutcome::Sent;
}

bool DwlOrb::dwlProgMode2(bool pages, KELMO::Str& failPhaseOut, KELMO::Str& failResultOut) {
    const bVect& data = pages ? kernelImage : programImage;
    const auto size = static_cast<std::uint32_t>(data.size());
    const KELMO::Str suffix = pages ? " (" + KELMO::STR_ZAVI_PAGES + ")" : KELMO::Str();

    setBaud(shellBaud);
    flushRx();
    dwlPhaseText = pages ? STR_MSG_STARTING_ZAVI_PAGES_DOWNLOAD : STR_MSG_STARTING_PROGRAM_DOWNLOAD;
    // Scales the gauge to about 1000 steps: 250000 bytes give 250. Below 1000 bytes the quotient
    // is 0, and 1 replaces it.
    progressDivisor = size / 1000 > 0 ? size / 1000 : 1;
    wakeUpShell(*this);

    // Drops what the wake-up brought in, so that the wait below sees only what follows the
    // command.
    flushRx();
    sendShellText(*this, pages ? "zavi\r\n" : "program\r\n");
    pump();
    KELMO::Str received;
    const bool connected = pages ? waitText(*this, received, 40, "send file to program zavi pages", 500)
                                 : waitText(*this, received, 10, "send file to program user space\r\n\n", 300);
    KELMO::Str start = pages ? "START WRITE ZAVI pages size kb " : "START WRITE PROGRAM size kb ";
    start += size / 1024;
    start += ", byte ";
    start += size;
    DWL_LOG(mode2Function, start);
    engineSleep(100);

    // Nothing is sent without the shell's go-ahead; the closing wait comes all the same.
    const KELMO::Str retry = " - Retry #" + KELMO::Str(dwlRetryCount.load());
    // Without the go-ahead, Sent is just a neutral value: the status loop raises the connection
    // error before the outcome is judged.
    const BlockOutcome outcome = connected
                                     ? sendFileBlocks(data, mode2Function, blockPauseMs, STR_MSG_WRITE_CMD_ERROR + retry)
                                     : BlockOutcome::Sent;
    received.clear();
    // The shell ends the file itself once no more bytes come, and says so.
    const bool closed = waitText(*this, received, 26, "file transfer closed\r\n", 500);
    const KELMO::Str checking = STR_MSG_CHECKING_DOWNLOADED_FILE + suffix;
    dwlPhaseText = checking + "...";

    KELMO::Str status;
    int dots = 1;
    for (int pass = 0; static_cast<int>(status.size()) < statusLength && pass < statusPasses; ++pass) {
        takeRxWhile(*this, [&](unsigned char b) {
            status += static_cast<char>(b);
            return static_cast<int>(status.size()) < statusLength;
        });
        // A pass waits only for what is missing, and ends when bytes come: the next one takes them.
        const auto arrived = [this] { return rxCount() > 0; };
        for (int i = 0; static_cast<int>(status.size()) < statusLength && i < statusPollsPerPass && !arrived(); ++i)
            pumpUntil(platform::clock().nowMs() + statusPollMs, arrived);
        // The loop body runs at least once, as status starts empty, so a stop or a missing
        // connection always leaves here and never reaches the verdict below.
        if (outcome == BlockOutcome::Aborted) {
            setBreak(true);
            throw Abort{};
        }
        if (!connected) {
            setBreak(true);
            DWL_DEVICE_ERROR(mode2Function, STR_MSG_CONNECTION_ERROR);
        }
        dots = dots == 8 ? 1 : dots + 1;
        dwlPhaseText = checking + KELMO::Str('.', static_cast<std::size_t>(dots));
    }

    // A refused block or a missing closing text outweighs the status letter: even a "P" fails
    // then.
    if (outcome == BlockOutcome::Refused || !closed) {
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + STR_MSG_BAD_RESPONSE + suffix;
        dwlResultText = STR_MSG_BAD_RESPONSE;
        if (!closed) DWL_LOG(mode2Function, STR_MSG_BAD_RESPONSE + retry);
    } else {
        // Only the first byte counts, so "P\r\n" is read as "P"; no byte at all gives -1, which
        // statusText turns into "Unknown error".
        const int letter = status.empty() ? -1 : static_cast<unsigned char>(status[0]);
        if (letter == 'P') {
            dwlPhaseText = STR_MSG_END_DOWNLOAD + suffix;
            setBreak(true);
            return true;
        }
        const KELMO::Str text = statusText(letter);
        dwlPhaseText = KELMO::STR_MSG_FINISHED + ": " + text + suffix;
        dwlResultText = text;
        DWL_LOG(mode2Function, text + retry);
    }
    failPhaseOut = dwlPhaseText.get();
    failResultOut = dwlResultText.get();
    // Counted only on a failure that returns: at 3 this makes 4, and transferMode2File stops
    // repeating.
    dwlRetryCount.fetch_add(1);
    setBreak(true);
    return false;
}

} // namespace KELMO::CTRLORB
