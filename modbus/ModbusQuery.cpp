// One request and answer exchange of the master: framing, the polling wait and
// the adaptive answer time-out.
#include "ModbusMaster.h"

#include "Modbusconsts.h"

#include "platform/Clock.h"
#include "platform/PlatformError.h"

namespace MODBUS {
namespace {

constexpr int pollMs = 10;
// Fewer bytes than this cannot be a frame: the wait does not test them.
constexpr std::size_t shortestFrame = 4;
constexpr int timeoutStepUp = 5;
constexpr int successesPerStepDown = 10;
constexpr int successesToLearnBase = 50;
constexpr int successStreakWrap = 1000;

} // namespace

void TModbusMaster::AppendCrc(bVect& frame) const {
    const std::uint16_t crc = modbusCrc(frame);
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    frame.push_back(static_cast<unsigned char>(crc));
}

bool TModbusMaster::CheckCrc(const bVect& frame) const {
    if (frame.size() <= 2) return false;
    const bVect body(frame.begin(), frame.end() - 2);
    const std::uint16_t crc = modbusCrc(body);
    return frame[frame.size() - 2] == static_cast<unsigned char>(crc >> 8) &&
           frame[frame.size() - 1] == static_cast<unsigned char>(crc);
}

bool TModbusMaster::ClearBuffers() {
    try {
        port->flushInput();
        port->flushOutput();
        return true;
    } catch (const platform::PlatformError&) {
        return false;
    }
}

bool TModbusMaster::WriteQuery(const bVect& frame) {
    ++stats.sends;
    try {
        port->flushOutput();
        port->write(frame);
        return true;
    } catch (const platform::PlatformError&) {
        ++stats.sendFailures;
        return false;
    }
}

bVect TModbusMaster::ReadAnswer() {
    try {
        return port->takeAvailable();
    } catch (const platform::PlatformError&) {
        return {};
    }
}

void TModbusMaster::RaiseTimeout() {
    if (stats.failuresInRow >= 2 && stats.timeout <= maxTimeoutMs - timeoutStepUp)
        stats.timeout += timeoutStepUp;
}

void TModbusMaster::LearnTimeout() {
    if (stats.baseTimeout == 0 && stats.successStreak == successesToLearnBase)
        stats.baseTimeout = stats.timeout;
    if (stats.baseTimeout > 0 && stats.successStreak == successesPerStepDown &&
        stats.timeout > stats.baseTimeout) {
        stats.successStreak = 0;
        --stats.timeout;
    }
    if (stats.successStreak >= successStreakWrap) stats.successStreak = 0;
}

bVect TModbusMaster::Query(unsigned char slave, unsigned char function, const bVect& data) {
    bVect frame{slave, function};
    KELMO::appendBytes(frame, data);
    AppendCrc(frame);
    ClearBuffers();
    if (!WriteQuery(frame)) return {};

    platform::Clock& clock = platform::clock();
    bVect answer = ReadAnswer();
    const std::uint32_t start = clock.tickCount();
    std::uint32_t now = start;
    bool good = false;
    // Only all bytes since the flush forming one valid frame count as the answer.
    const auto test = [&] {
        if (answer.size() >= shortestFrame) good = CheckCrc(answer);
        return good;
    };
    while (!good && static_cast<std::int32_t>(now - start) <= stats.timeout) {
        now = clock.tickCount();
        if (test()) break;
        // Bytes are tested as they come, within the poll that this test opens.
        const bool inTime = static_cast<std::int32_t>(now - start) <= stats.timeout;
        platform::awaitInput(*port, clock.nowMs() + pollMs, [&] {
            KELMO::appendBytes(answer, ReadAnswer());
            return inTime && test();
        });
    }
    ++stats.transactions;

    if (!good) {
        RaiseTimeout();
        ++stats.failuresInRow;
        stats.successStreak = 0;
        if (answer.size() >= shortestFrame) ++stats.badCrcs;
        else ++stats.noAnswers;
        return {};
    }
    if (answer[0] != slave) {
        ++stats.wrongAddresses;
        return {};
    }
    if (answer[1] != function) {
        // An exception answer (function | 0x80) is a proper answer, not a function error.
        if (answer[1] != (function | exceptionFlag)) ++stats.functionErrors;
        return {};
    }
    stats.failuresInRow = 0;
    ++stats.successStreak;
    LearnTimeout();
    return bVect(answer.begin() + 2, answer.end() - 2);
}

} // namespace MODBUS
