/*
 * Plays the controller's side of a boot protocol: received bytes are gathered into frames, and
 * sync, start and block frames turn into answers, with block data written to memory. The buffer
 * carries an incomplete frame over to the next receive(). Once a start frame is accepted, input is
 * dropped until restart().
 */
#include "BootRom.h"

namespace sim {
namespace {

unsigned char sum8(const Bytes& bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<unsigned char>(sum & 0xFF);
}

} // namespace

void BootRom::restart() {
    buffer.clear();
    started = false;
}

// Gives the whole frame's length, 0 while a block's header is incomplete, or -1 for a byte that
// starts no frame. The buffer must not be empty. Length bytes 00 03 give 5 + 3 + 1 = 9: header,
// data, checksum.
int BootRom::frameLength() const {
    switch (buffer[0]) {
    case bootSync: return 1;
    case bootStart: return 5;
    case 0x00:
        if (buffer.size() < 5) return 0;
        return 5 + (buffer[3] << 8 | buffer[4]) + 1;
    default: return -1;
    }
}

std::vector<Answer> BootRom::receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults) {
    // A pause longer than frameGapMs abandons a half-received frame, so its remains are not joined
    // to the next one.
    if (timeMs - lastMs > frameGapMs) buffer.clear();
    lastMs = timeMs;
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());

    std::vector<Answer> answers;
    while (!buffer.empty() && !started) {
        const int length = frameLength();
        if (length < 0) {
            buffer.erase(buffer.begin());
            continue;
        }
        if (length == 0 || buffer.size() < static_cast<std::size_t>(length)) break;
        Answer answer;
        answer.bytes.assign(buffer.begin(), buffer.begin() + length);
        buffer.erase(buffer.begin(), buffer.begin() + length);
        const Bytes& frame = answer.bytes;

        if (frame[0] == bootSync) {
            answer.request = Request::BootSync;
            answer.faults = faults.take(answer.request);
            answer.reply = {bootSyncReply};
        } else if (frame[0] == bootStart) {
            // A start frame with a nonzero byte after the first is consumed without an answer and
            // takes no faults.
            if (frame[1] != 0 || frame[2] != 0 || frame[3] != 0 || frame[4] != 0) continue;
            answer.request = Request::BootStart;
            answer.faults = faults.take(answer.request);
            answer.reply = {bootStartReply};
            started = true;
        } else {
            answer.request = Request::BootBlock;
            answer.faults = faults.take(answer.request);
            RamBlock block{timeMs, static_cast<std::uint16_t>(frame[1] << 8 | frame[2]),
                           static_cast<std::uint16_t>(frame[3] << 8 | frame[4]), false};
            // The sum covers header and data, so everything but the last byte.
            const bool sumRight = sum8(frame, frame.size() - 1) == frame.back();
            if (sumRight && !has(answer.faults, FaultKind::Nak)) {
                memory.store(block.address, frame.data() + 5, block.length);
                block.stored = true;
            }
            received.push_back(block);
            answer.reply = {block.stored ? bootBlockAck : bootBlockNak};
        }
        answers.push_back(std::move(answer));
    }
    if (started) buffer.clear();
    return answers;
}

void Ram::store(std::uint16_t address, const unsigned char* data, std::size_t length) {
    // Addresses wrap at 16 bits: two bytes stored at 0xFFFF land at 0xFFFF and 0x0000.
    for (std::size_t i = 0; i < length; ++i) bytes[(address + i) & 0xFFFF] = data[i];
}

Bytes Ram::read(std::uint16_t address, std::size_t length) const {
    Bytes out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) out.push_back(bytes[(address + i) & 0xFFFF]);
    return out;
}

} // namespace sim
