/*
 * Gathers incoming bytes in a buffer, cuts complete commands off its front and turns each into one
 * answer. Nothing is heard before the kernel is started, and both starting and stopping drop a
 * partial command. Flash, setup and fault counters are handed in by the caller with each call; the
 * state kept here is the running flag, the buffer and the time of the last bytes.
 */
#include "Kernel.h"

#include "KernelFraming.h"

namespace sim {
namespace {

constexpr std::size_t writeOverhead = 12;

// Low byte first: 00 40 01 after the code gives 0x014000.
std::uint32_t address24(const Bytes& frame) {
    return static_cast<std::uint32_t>(frame[1] | frame[2] << 8 | frame[3] << 16);
}

} // namespace

void Kernel::start() {
    active = true;
    buffer.clear();
}

void Kernel::stop() {
    active = false;
    buffer.clear();
}

std::vector<Answer> Kernel::receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults,
                                    const Mode0Setup& setup, Flash& flash) {
    if (!active) return {};
    if (timeMs - lastMs > frameGapMs) buffer.clear();
    lastMs = timeMs;
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());

    std::vector<Answer> answers;
    while (!buffer.empty()) {
        const int length = kernelFrameLength(buffer);
        if (length < 0) {
            // Only one byte is dropped, so a command right behind noise is still found.
            buffer.erase(buffer.begin());
            continue;
        }
        // Zero means a write whose two length bytes have not arrived yet; the bytes stay buffered
        // for the next call.
        if (length == 0 || buffer.size() < static_cast<std::size_t>(length)) break;
        const Bytes frame(buffer.begin(), buffer.begin() + length);
        buffer.erase(buffer.begin(), buffer.begin() + length);
        answers.push_back(execute(frame, faults, setup, flash));
    }
    return answers;
}

Answer Kernel::execute(const Bytes& frame, FaultBook& faults, const Mode0Setup& setup, Flash& flash) const {
    Answer answer;
    answer.bytes = frame;
    const unsigned char code = frame[0];
    answer.request = code == kernelInfo ? Request::KernelInfo
                     : code == kernelErase ? Request::KernelErase
                                           : Request::KernelWrite;
    answer.faults = faults.take(answer.request);
    const auto& active = answer.faults;
    const bool trailerRight = trailerValid(frame);
    const bool refuse = has(active, FaultKind::Refuse) || !trailerRight;

    Bytes lead;
    Bytes payload;
    if (code == kernelInfo) {
        // The reply stays empty, but the request has already been counted by the faults.
        if (!trailerRight) return answer;
        payload = {setup.frameSize};
    } else if (code == kernelErase) {
        lead = {setup.eraseLead};
        const bool done = !refuse && address24(frame) == setup.flashBase;
        if (done) flash.erase();
        payload = {done ? kernelOk : kernelRefused};
        // The erase time is charged to a refused erase too.
        answer.workMs = setup.eraseMs;
    } else {
        const std::size_t length = frame[4] | frame[5] << 8;
        const Bytes data(frame.begin() + 6, frame.begin() + 6 + static_cast<std::ptrdiff_t>(length));
        // The kernel announces F and takes at most F - 12 data bytes in one write.
        const bool fits = length + writeOverhead <= setup.frameSize;
        // flash.write comes last because it checks and writes in one step; a refused or oversized
        // command must not reach it. With a frame size of 128, 116 data bytes fit and 117 do not.
        const bool done = !refuse && fits && flash.write(address24(frame), data);
        payload = {done ? kernelOk : kernelRefused};
    }

    const unsigned char echo = has(active, FaultKind::WrongEcho) ? static_cast<unsigned char>(code ^ 0xFF) : code;
    answer.reply = kernelReply(echo, lead, payload);
    // The checksum's low byte is the last but one.
    if (has(active, FaultKind::WrongChecksum)) answer.reply[answer.reply.size() - 2] ^= 0xFF;
    return answer;
}

} // namespace sim
