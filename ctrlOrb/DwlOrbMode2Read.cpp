#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"
#include "ShellLink.h"

#include "platform/Clock.h"

#include <limits>

namespace KELMO::CTRLORB {

namespace {

const char* const readFunction = "DwlOrb::readFlashMode2";

constexpr std::uint32_t readBlockBytes = 1000;
constexpr std::size_t echoBytes = 23;  // "getApplication t,1000\r\n"
constexpr std::size_t trailBytes = 3;  // the end of the block's line and the prompt
constexpr std::int32_t blockTimeoutMs = 2500;
constexpr int receivePollMs = 50;
constexpr std::int32_t fileTimeoutMs = 240000;

} // namespace

[[noreturn]] void DwlOrb::uploadSizeError() {
    setBreak(true);
    DWL_DEVICE_ERROR(readFunction, STR_MSG_UPLOADING_ERROR + ": " + STR_MSG_SIZE_ERROR);
}

bVect DwlOrb::readFlashMode2(bool pages) {
    const KELMO::Str target = pages ? "2" : "1";
    const KELMO::Str name = pages ? "ZAVI" : "PROG";
    setBaud(shellBaud);
    engineSleep(100);
    pump();
    dwlPhaseText = pages ? STR_MSG_UPLOADING_ZAVI_FILE : STR_MSG_UPLOADING_APPLICATION_FILE;
    DWL_LOG(readFunction, "Start uploading " + name);
    flushRx();
    wakeUpShell(*this);
    dwlPhaseText = STR_MSG_RETRIEVING_FILE_SIZE;
    const std::uint32_t size = readShellFileSize(target, name);
    bVect result = readShellFileBlocks(target, size);
    setBreak(true);
    return result;
}

// The size query, at most three attempts in all: every missing echo, missing
// line end or size of 0 counts one, and the count passing three is the size error.
std::uint32_t DwlOrb::readShellFileSize(const KELMO::Str& target, const KELMO::Str& name) {
    const KELMO::Str query = "getApplication " + target + ",0\r";
    const KELMO::Str echo = "getApplication " + target + ",0\r\n";
    const auto failed = [this] {
        if (dwlRetryCount.fetch_add(1) + 1 > 3) uploadSizeError();
    };
    dwlRetryCount.store(1);
    std::uint64_t size = 0;
    bool ok = false;
    while (!ok && dwlRetryCount.load() <= 3) {
        size = 0;
        DWL_LOG(readFunction, "Retrieving file size " + name + " - Retry #" + KELMO::Str(dwlRetryCount.load()));
        flushRx();
        sendShellText(*this, query);
        pump();
        KELMO::Str received;
        // A missing echo alone does not end the attempt: the size line may still come.
        if (!waitText(*this, received, 20, echo, 200)) failed();
        received.clear();
        ok = waitText(*this, received, 20, "\r\n", 200);
        if (!ok) failed();
        // Every digit of the line counts, whatever stands around or between them.
        for (const char c : received) {
            if (c < '0' || c > '9') continue;
            size = size * 10 + static_cast<unsigned>(c - '0');
            // A size beyond 32 bits is no file the controller holds; no retry would mend it.
            if (size > std::numeric_limits<std::uint32_t>::max()) uploadSizeError();
        }
        if (size == 0) {
            ok = false;
            failed();
        }
    }
    return static_cast<std::uint32_t>(size);
}

// The file in blocks of 1000 bytes, each asked for in turn; the shell keeps the
// reading position. A block must bring exactly its echo, its bytes and the
// 3 trailing bytes within 2.5 s, and the whole file must come within 240 s.
bVect DwlOrb::readShellFileBlocks(const KELMO::Str& target, std::uint32_t size) {
    const KELMO::Str request = "getApplication " + target + ",1000\r";
    progressDivisor = size / 1000 > 0 ? size / 1000 : 1;
    dwlRetryCount.store(1);
    // Grown as the blocks come: the announced size reserves nothing.
    bVect result;
    std::uint32_t remaining = size;
    std::uint32_t k = std::min(remaining, readBlockBytes);
    unsigned block = 0;
    const std::uint32_t start = platform::clock().tickCount();
    std::uint32_t last = start;
    const auto abortIfTerminated = [this] {
        if (!terminated.load()) return;
        setBreak(true);
        throw Abort{};
    };
    while (remaining > 0 && static_cast<std::int32_t>(last - start) <= fileTimeoutMs) {
        abortIfTerminated();
        ++block;
        // This block's length times its number, as the gauge has always shown it.
        publishProgress(std::uint64_t{k} * block, progressDivisor);
        dwlPhaseText = STR_MSG_READING_BLOCK + " " + block;
        flushRx();
        sendShellText(*this, request);
        pump();
        engineSleep(100);
        pump();

        std::size_t count = 0;
        bVect buffer;
        bool done = false;
        platform::Clock& clock = platform::clock();
        const std::int64_t t0 = clock.nowMs();
        std::int64_t now = t0;
        while (!done && now - t0 < blockTimeoutMs && !portLost()) {
            DWL_LOG(readFunction, "-----------Block " + KELMO::Str(block) + " InBufferSize " + rxCount());
            abortIfTerminated();
            takeRxWhile(*this, [&](unsigned char b) {
                if (++count > echoBytes) buffer.push_back(b);
                return true;
            });
            DWL_LOG(readFunction, "Block " + KELMO::Str(block) + " size " + static_cast<unsigned>(buffer.size()));
            // Exactly: a byte more is as wrong as a byte less.
            done = buffer.size() == k + trailBytes;
            // A pass ends when bytes come: the next one takes them.
            if (!done) pumpUntil(clock.nowMs() + receivePollMs, [this] { return rxCount() > 0; });
            now = clock.nowMs();
        }
        if (!done) DWL_DEVICE_ERROR(readFunction, STR_MSG_READ_BLOCK_ERROR + "!");
        result.insert(result.end(), buffer.begin(), buffer.end() - trailBytes);
        remaining -= k;
        k = std::min(remaining, readBlockBytes);
        last = platform::clock().tickCount();
    }
    // A file cut short by the time limit must not pass for the whole application.
    if (remaining > 0) uploadSizeError();
    return result;
}

} // namespace KELMO::CTRLORB
