#include "DwlLink.h"

#include "foundation/ClassLibrary.h"
#include "texts/Commonlangstr.h"
#include "EngineTexts.h"
#include "KernelFraming.h"

#include "EngineLog.h"
#include "platform/Clock.h"
#include "platform/PlatformError.h"

namespace KELMO::CTRLORB {

namespace {

// One poll cycle of an exchange, and the pause after the first sending of a resent command.
constexpr int pollMs = 10;
constexpr int firstResendPauseMs = 30;

} // namespace

void engineSleep(std::int64_t ms) {
    if (ms > 0) platform::clock().sleepMs(ms);
}

DwlLink::DwlLink(const DwlParams& p, bool withPort) : params(p) {
    if (withPort) createPort();
}

void DwlLink::createPort() {
    if (!port) port = platform::makeSerialPort();
}

DwlLink::~DwlLink() { close(); }

void DwlLink::open(const KELMO::Str& portText) {
    createPort();
    close();
    lostPort.clear();
    int number = 0;
    KELMO::Str cause;
    if (portText.find("COM") != KELMO::Str::npos) {
        // A text that is not a number after "COM" raises the class library's conversion error.
        number = StrToInt(portText.size() > 3 ? KELMO::Str(portText.substr(3)) : KELMO::Str());
        try {
            port->setComNumber(number);
            port->setRts(false);
            port->setDtr(false);
            port->open();
        } catch (const platform::PlatformError& e) {
            // Judged below by the port's state; the system's reason goes with the failure.
            cause = e.message();
        }
    }
    opened = port->isOpen();
    if (!opened) {
        KELMO::Str message = KELMO::STR_MSG_CANNOT_OPEN_COM_PORT + " " + number;
        if (!cause.empty()) message += "\n" + cause;
        DWL_RUNTIME_ERROR("DwlOrb::open", message);
    }
}

void DwlLink::close() {
    opened = false;
    try {
        if (port) port->close();
    } catch (...) {
        // Closing never fails towards the caller.
    }
}

bool DwlLink::isOpen() const { return port && port->isOpen(); }

bool DwlLink::noticeLoss() {
    // Only a port this link opened and still holds: one that went away after the
    // run let it go (a controller restarting) is no failure of the run.
    if (lostPort.empty() && port && opened) {
        if (const std::string reason = port->lostReason(); !reason.empty()) {
            lostPort = reason;
            DWL_LOG("DwlOrb::port", lostPort);
        }
    }
    return !lostPort.empty();
}

KELMO::Str DwlLink::withPortLoss(const KELMO::Str& failure) const {
    return portLost() ? failure + "\n" + lostPort : failure;
}

void DwlLink::portRequest(const std::function<void()>& request) {
    if (!port || noticeLoss()) return;
    try {
        request();
    } catch (const platform::PlatformError&) {
        // The step's next exchange fails at once and tells why.
        if (!noticeLoss()) throw;
    }
}

void DwlLink::setDtr(std::int16_t v) {
    portRequest([&] { port->setDtr(v == 0); });
}

void DwlLink::setRts(std::int16_t v) {
    portRequest([&] { port->setRts(v == 0); });
}

void DwlLink::setBaud(int baud) {
    portRequest([&] { port->setBaud(baud); });
}

void DwlLink::setBreak(bool on) {
    portRequest([&] { port->setBreak(on); });
}

void DwlLink::enterDownloadMode(int lineType) {
    switch (lineType) {
    case 0:
        setDtr(0);
        engineSleep(param("TimeActiveReset").toInt());
        break;
    case 1:
        setDtr(0);
        engineSleep(50);
        break;
    case 2:
        setDtr(0);
        setRts(0);
        engineSleep(50);
        setDtr(1);
        engineSleep(50);
        break;
    default: break;
    }
}

void DwlLink::enterRunMode(int lineType) {
    switch (lineType) {
    case 0: setDtr(1); break;
    case 1:
        setDtr(1);
        engineSleep(100);
        break;
    case 2:
        setDtr(0);
        setRts(1);
        engineSleep(50);
        setDtr(1);
        engineSleep(50);
        break;
    default: break;
    }
}

void DwlLink::putInStandby() {
    setRts(1);
    engineSleep(50);
    setDtr(0);
    engineSleep(50);
    setDtr(1);
    engineSleep(500);
}

void DwlLink::pump() {
    if (!port) return;
    try {
        const bVect bytes = port->takeAvailable();
        if (!bytes.empty()) onRxAvail(bytes);
    } catch (const platform::PlatformError&) {
        // A port that fails while receiving simply delivers nothing more.
    }
    noticeLoss();
}

bool DwlLink::pumpUntil(std::int64_t untilMs, const std::function<bool()>& judge) {
    const auto step = [&] {
        pump();
        return judge && judge();
    };
    // A lost port brings nothing more: the wait ends at once.
    if (port) return noticeLoss() ? step() : platform::awaitInput(*port, untilMs, step, true);
    engineSleep(untilMs - platform::clock().nowMs());
    return step();
}

void DwlLink::onRxAvail(const bVect& bytes) { rxBuffer.insert(rxBuffer.end(), bytes.begin(), bytes.end()); }

void DwlLink::flushRx() {
    try {
        if (port) port->flushInput();
    } catch (const platform::PlatformError&) {
        noticeLoss();
    }
    rxBuffer.clear();
}

bVect DwlLink::takeRx(unsigned n) {
    if (rxBuffer.size() < n) return {};
    bVect head(rxBuffer.begin(), rxBuffer.begin() + n);
    rxBuffer.erase(rxBuffer.begin(), rxBuffer.begin() + n);
    return head;
}

bool DwlLink::sendRaw(const bVect& frame) {
    if (!port || noticeLoss()) return false;
    try {
        port->flushOutput();
        port->write(frame);
        return true;
    } catch (const platform::PlatformError&) {
        noticeLoss();
        return false;
    }
}

std::int16_t DwlLink::transact(const bVect& command, bVect& reply, int timeoutMs, bool resend,
                               std::uint8_t okByte, std::uint8_t altByte, std::int16_t minCount) {
    platform::Clock& clock = platform::clock();
    const bool okTest = okByte != 0xFF;
    const bool altTest = altByte != 0xFF;
    int count = 0;
    bool okSeen = false;
    bool altSeen = false;
    bool done = false;
    bool altDone = false;
    const auto finished = [&] { return done || altDone; };
    // Takes the received bytes one at a time until a completion condition holds.
    const auto judge = [&] {
        takeRxWhile(*this, [&](unsigned char b) {
            ++count;
            reply.push_back(b);
            if (okTest && !okSeen) okSeen = b == okByte;
            if (altTest && !altSeen) altSeen = b == altByte;
            if (!okTest && !altTest) okSeen = true;
            done = okSeen && count >= minCount;
            altDone = altSeen && count >= minCount;
            return !finished();
        });
    };

    flushRx();
    reply.clear();
    sendRaw(command);
    sendings = 1;
    pump();
    // Bytes are judged the moment they arrive, but only while the time-out runs;
    // with resend it runs from the end of the first pause.
    std::int64_t start = clock.nowMs() + (resend ? firstResendPauseMs : 0);
    const auto watch = [&] {
        if (timeoutMs <= 0 || clock.nowMs() - start >= timeoutMs) return false;
        judge();
        return finished();
    };
    if (resend) pumpUntil(start, watch);
    start = clock.nowMs();
    std::int64_t now = start;
    int attempt = 1;
    // The poll cycles keep their length: they pace the resending when the line stays silent.
    while (!finished() && now - start < timeoutMs && !portLost()) {
        judge();
        if (!finished() && !pumpUntil(clock.nowMs() + pollMs, watch) && resend) {
            ++attempt;
            sendRaw(command);
            sendings = attempt;
            reply.clear();
            count = 0;
            okSeen = false;
            altSeen = false;
            pumpUntil(clock.nowMs() + attempt * pollMs, watch);
        }
        now = clock.nowMs();
    }
    reply.insert(reply.end(), rxBuffer.begin(), rxBuffer.end());
    rxBuffer.clear();
    // A lost port has said so once already.
    if (!finished() && !portLost()) logBuffer(reply, "Received wrong bytes ", "");
    return done ? 1 : altDone ? 2 : 0;
}

std::int16_t DwlLink::transactRetry(const bVect& command, bVect& reply, int timeoutMs, int retries,
                                    std::uint8_t okByte, const std::function<void()>& beforeRetry) {
    std::int16_t result = 0;
    for (int i = 0; i <= retries; ++i) {
        // Nothing comes back over a port that went away.
        if (i > 0 && portLost()) break;
        if (i > 0 && beforeRetry) beforeRetry();
        result = transact(command, reply, timeoutMs, false, okByte, 0xFF, 1);
        if (result != 0) break;
    }
    return result;
}

void DwlLink::logBuffer(const bVect& bytes, const KELMO::Str& prefix, const KELMO::Str& suffix) {
    KELMO::Str message = prefix;
    KELMO::Str hex;
    for (unsigned char b : bytes) message += "'0x" + hex.setHex(b, 2) + "', ";
    message += suffix;
    DWL_LOG("LOGBUFFER", message);
}

bVect DwlLink::sendCmd(bVect& command, std::int16_t minLength, int timeoutMs, std::uint8_t p) {
    const std::uint8_t code = command.empty() ? 0 : command[0];
    appendTrailer(command);
    bVect reply;
    transact(command, reply, timeoutMs, false, code, 0xFF, minLength);
    if (reply.empty()) DWL_RUNTIME_ERROR("DwlOrb::sendCmd", STR_MSG_NO_KERNEL_RESPONSE);
    if (reply.size() < static_cast<std::size_t>(p) + 4) DWL_RUNTIME_ERROR("DwlOrb::sendCmd", STR_MSG_BAD_KERNEL_RESPONSE + " 1!");
    const std::uint16_t sum = replyChecksum(reply, p, replyChecksumEnd(reply.size()));
    const std::size_t n = reply.size();
    if (reply[0] != code || reply[n - 2] != (sum & 0xFF) || reply[n - 1] != (sum >> 8))
        DWL_RUNTIME_ERROR("DwlOrb::sendCmd", STR_MSG_BAD_KERNEL_RESPONSE + " 2!");
    return bVect(reply.begin() + p + 1, reply.end() - 2);
}

} // namespace KELMO::CTRLORB
