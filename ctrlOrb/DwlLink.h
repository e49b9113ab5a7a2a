#pragma once

#include "DwlTypes.h"

#include "foundation/Bytes.h"
#include "foundation/Str.h"
#include "platform/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace KELMO::CTRLORB {

// The engine's serial link to the controller: its own port, the programming-
// line sequences, the receive buffer and the timed exchange every protocol
// family stands on. Everything runs on the job's worker thread; received bytes
// reach the buffer only in pump steps, so the buffer needs no lock.
class DwlLink {
public:
    // The port is created at once, or later with createPort (an engine that
    // finds another one running never creates one).
    explicit DwlLink(const DwlParams& params, bool withPort = true);
    virtual ~DwlLink();
    DwlLink(const DwlLink&) = delete;
    DwlLink& operator=(const DwlLink&) = delete;

    // Opens "COMn" with both lines released; RunTimeError when it is not open afterwards.
    void open(const KELMO::Str& portText);
    void close();
    bool isOpen() const;

    // 0 asserts the line, any other value releases it.
    void setDtr(std::int16_t v);
    void setRts(std::int16_t v);
    void setBaud(int baud);
    void setBreak(bool on);

    void enterDownloadMode(int lineType);
    void enterRunMode(int lineType);
    void putInStandby();

    // One message-pump step: the port's arrived bytes go to the receive buffer.
    void pump();
    // Waits until the clock reads untilMs with a pump step each time bytes arrive
    // and one when the time has come; judge runs after each step and ends the wait
    // early by returning true. Returns what judge returned last.
    bool pumpUntil(std::int64_t untilMs, const std::function<bool()>& judge);
    void onRxAvail(const bVect& bytes);
    void flushRx();
    unsigned rxCount() const { return static_cast<unsigned>(rxBuffer.size()); }
    // The bytes takeRx would hand out, oldest first, without taking them.
    const bVect& pendingRx() const { return rxBuffer; }
    bVect takeRx(unsigned n);
    bool sendRaw(const bVect& frame);

    // Result: 0 time-out, 1 ok byte (or any byte) and minCount reached, 2 the
    // alternative byte and minCount reached. 0xFF awaits no byte.
    std::int16_t transact(const bVect& command, bVect& reply, int timeoutMs, bool resend,
                          std::uint8_t okByte, std::uint8_t altByte, std::int16_t minCount);
    // Up to retries + 1 exchanges, until one gets its byte; beforeRetry runs before
    // each exchange after the first and may raise to end the retries there.
    std::int16_t transactRetry(const bVect& command, bVect& reply, int timeoutMs, int retries,
                               std::uint8_t okByte, const std::function<void()>& beforeRetry = {});
    // How many times the last transact sent its command (more than once only with resend).
    int lastSendings() const { return sendings; }
    void logBuffer(const bVect& bytes, const KELMO::Str& prefix, const KELMO::Str& suffix);

    // One framed kernel command of download mode 0; the payload of the reply.
    bVect sendCmd(bVect& command, std::int16_t minLength, int timeoutMs, std::uint8_t p);

    platform::SerialPort& serialPort() { return *port; }

    // The port went away under the run: "COMn: the port was lost: " and the
    // system's reason, empty while it works (until the next open). From then on
    // no exchange waits or retries, line requests are left out, and the step that
    // needed the port fails at once with its own text.
    const KELMO::Str& portLoss() const { return lostPort; }
    bool portLost() const { return !lostPort.empty(); }
    // A failure's text, and on its next line the port's loss when the port went away.
    KELMO::Str withPortLoss(const KELMO::Str& failure) const;

protected:
    void createPort();
    // Takes the port's loss when it shows, with its one trace line; true when the port is lost.
    bool noticeLoss();

    // The map's index operation inserts a missing key with an empty value.
    KELMO::Str& param(const char* key) { return params[key]; }

    DwlParams params;
    std::unique_ptr<platform::SerialPort> port;
    bVect rxBuffer;

private:
    // A setting or line request; on a lost port it is left out.
    void portRequest(const std::function<void()>& request);

    int sendings = 0;
    bool opened = false; // by open, until close
    KELMO::Str lostPort;
};

// Waits of the engine never run backwards: a negative time is no wait.
void engineSleep(std::int64_t ms);

// Hands the received bytes to take one at a time, oldest first, each only once,
// until take returns false (that byte is taken too) or none is left. Returns
// how many bytes were taken; the others stay in the receive buffer.
template <typename Take>
std::size_t takeRxWhile(DwlLink& link, Take take) {
    const bVect& pending = link.pendingRx();
    std::size_t count = 0;
    while (count < pending.size()) {
        const bool more = take(pending[count]);
        ++count;
        if (!more) break;
    }
    if (count > 0) link.takeRx(static_cast<unsigned>(count));
    return count;
}

} // namespace KELMO::CTRLORB
