/*
 * Collects incoming bytes in a buffer, cuts them into frames and answers each complete one
 * according to how far the connection has come. receive asks frameLength where the first frame
 * ends and passes the cut frame to execute, which checks it, acts on it and builds the one-byte
 * reply. The stage reached and the pending jump carry over from one call to the next until restart
 * clears them.
 */
#include "BootRomMode1.h"

#include "Mode1Framing.h"

namespace sim {

// The list of received blocks survives as well as the RAM, so it covers the whole life of the
// object and not just the last start.
void BootRomMode1::restart() {
    buffer.clear();
    current = Stage::NotConnected;
    jumped.reset();
}

// Needs a non-empty buffer, since it reads the first byte at once; the loop in receive guarantees
// that.
int BootRomMode1::frameLength() const {
    switch (buffer[0]) {
    case 0x00:
        // Two frames begin with 00 and differ in the third byte, so nothing can be decided before
        // three bytes are in.
        if (buffer.size() < 3) return 0;
        if (buffer[1] != 0x55 || (buffer[2] != 0x66 && buffer[2] != 0x87)) return -1;
        return 5;
    case 0x90: return 6;
    case 0x9F: return 5;
    case 0x12:
        if (buffer.size() < 5) return 0;
        // Seven bytes surround the data: five of header, C1 and C2. A count of 0x10 gives 23 bytes
        // and a count of 0 gives 263.
        return (buffer[4] == 0 ? 256 : buffer[4]) + 7;
    default: return -1;
    }
}

std::vector<Answer> BootRomMode1::receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults) {
    if (timeMs - lastMs > frameGapMs) buffer.clear();
    lastMs = timeMs;
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());

    std::vector<Answer> answers;
    while (!buffer.empty()) {
        const int length = frameLength();
        if (length < 0) {
            // Only one byte goes, so that a frame starting right behind the noise is still found.
            buffer.erase(buffer.begin());
            continue;
        }
        // The incomplete frame stays in the buffer for the next call, unless more than frameGapMs
        // passes before it.
        if (length == 0 || buffer.size() < static_cast<std::size_t>(length)) break;
        Bytes frame(buffer.begin(), buffer.begin() + length);
        buffer.erase(buffer.begin(), buffer.begin() + length);
        answers.push_back(execute(std::move(frame), timeMs, faults));
    }
    return answers;
}

Answer BootRomMode1::execute(Bytes frame, std::int64_t timeMs, FaultBook& faults) {
    Answer answer;
    const std::size_t n = frame.size();
    bool valid = false;
    Stage needs = Stage::Secured;
    switch (frame[0]) {
    case 0x00:
        if (frame[2] == 0x66) {
            answer.request = Request::Boot1Connect;
            valid = frame[3] == 0x77 && frame[4] == 0x88;
            needs = Stage::NotConnected;
        } else {
            answer.request = Request::Boot1Calibrate;
            valid = frame[3] == 0x00 && frame[4] == foldedChecksum(frame, 2, 4);
            needs = Stage::Connected;
        }
        break;
    case 0x90:
        answer.request = Request::Boot1Security;
        valid = frame[1] == 0x00 && frame[2] == 0x00 && frame[3] == 0xFF && frame[4] == 0x01 &&
                frame[5] == foldedChecksum(frame, 0, 5);
        needs = Stage::CalibrateOff;
        break;
    case 0x12:
        answer.request = Request::Boot1Block;
        valid = frame[3] == 0x00 && frame[5] == foldedChecksum(frame, 0, 5) &&
                frame[n - 1] == foldedChecksum(frame, 0, n - 1);
        break;
    default:
        answer.request = Request::Boot1Jump;
        valid = frame[3] == 0x00 && frame[4] == foldedChecksum(frame, 0, 4);
        break;
    }
    // Faults are taken before the verdict, so a frame with a wrong checksum also uses up a match.
    answer.faults = faults.take(answer.request);
    // The comparison relies on Stage being declared in the order of the connection; a frame for an
    // earlier stage stays acceptable later on.
    const bool accepted = valid && current >= needs && !has(answer.faults, FaultKind::Nak);

    if (answer.request == Request::Boot1Block) {
        // The low address byte comes first: 34 12 names 0x1234. Refused blocks are recorded too,
        // with stored false.
        RamBlock block{timeMs, static_cast<std::uint16_t>(frame[1] | frame[2] << 8), static_cast<std::uint16_t>(n - 7),
                       accepted};
        if (accepted) memory.store(block.address, frame.data() + 6, block.length);
        received.push_back(block);
    } else if (accepted) {
        switch (answer.request) {
        // A repeated connection frame is answered but must not throw a secured connection back to
        // an earlier stage.
        case Request::Boot1Connect: current = std::max(current, Stage::Connected); break;
        case Request::Boot1Calibrate: current = std::max(current, Stage::CalibrateOff); break;
        case Request::Boot1Security: current = Stage::Secured; break;
        default:
            // Only the first jump fixes the times. With a delay of 200 ms and a late start of 50
            // ms, a jump at 1000 gives takeover at 1200 and readiness at 1250.
            if (!jumped) {
                // The boot ROM hands over when its answer goes out.
                const std::int64_t takeover = timeMs + delayMs(answer.faults);
                const std::int64_t late = has(answer.faults, FaultKind::LateStart)
                                              ? first(answer.faults, FaultKind::LateStart).ms
                                              : 0;
                jumped = Jump{takeover, takeover + late};
            }
            break;
        }
    }
    const unsigned char ok = answer.request == Request::Boot1Connect ? boot1Connected : boot1Ack;
    answer.reply = {accepted ? ok : boot1Refused};
    answer.bytes = std::move(frame);
    return answer;
}

} // namespace sim
