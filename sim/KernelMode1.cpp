/*
 * Turns the received byte stream into mode 1 commands and answers them against the NOR flash. A
 * write takes two steps: the command stores the block address, and while that is set the next 514
 * bytes are taken as block and CRC, whatever they contain. Each answer also carries the time its
 * work takes, and the silence timer runs from the end of that time. Starting, stopping or a long
 * silence drops both the partial bytes and the pending address.
 */
#include "KernelMode1.h"

#include "Mode1Framing.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::size_t blockFrameBytes = NorFlash::blockBytes + 2;

// Gives -1 for a byte that starts no command. The default in requestOf stands for 0x28 alone,
// because receive drops such bytes before a frame is executed.
int commandLength(unsigned char code) {
    switch (code) {
    case 0xE8: return 1;
    case 0x48:
    case 0x38:
    case 0x08:
    case 0x28: return 4;
    default: return -1;
    }
}

Request requestOf(unsigned char code) {
    switch (code) {
    case 0xE8: return Request::Kernel1Handshake;
    case 0x48: return Request::Kernel1Blank;
    case 0x38: return Request::Kernel1Erase;
    case 0x08: return Request::Kernel1WriteCmd;
    default: return Request::Kernel1Read;
    }
}

} // namespace

// Silence is counted from readyMs at the earliest: with readyMs 500, the halves of a command
// arriving at 200 and 450 stay together although 250 ms lie between them.
void KernelMode1::start(std::int64_t readyMs) {
    active = true;
    readyAt = readyMs;
    buffer.clear();
    blockAddress.reset();
}

void KernelMode1::stop() {
    active = false;
    buffer.clear();
    blockAddress.reset();
}

std::vector<Answer> KernelMode1::receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults,
                                         const Mode1Setup& setup, NorFlash& flash) {
    if (!active) return {};
    // A kernel not yet working hears no silence: what arrives waits in its receiver.
    if (timeMs - std::max(lastMs, readyAt) > frameGapMs) {
        buffer.clear();
        blockAddress.reset();
    }
    // The stored time can lie ahead of the clock. An erase received at 1000 with 800 ms of work
    // sets it to 1800, and bytes arriving at 1200 must not pull it back.
    lastMs = std::max(lastMs, timeMs);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());

    std::vector<Answer> answers;
    while (!buffer.empty()) {
        // Chosen anew for each frame, since the one before may have set or cleared the address; a
        // write command and its block can therefore arrive in one call.
        const int length = blockAddress ? static_cast<int>(blockFrameBytes) : commandLength(buffer[0]);
        if (length < 0) {
            buffer.erase(buffer.begin());
            continue;
        }
        if (buffer.size() < static_cast<std::size_t>(length)) break;
        const Bytes frame(buffer.begin(), buffer.begin() + length);
        buffer.erase(buffer.begin(), buffer.begin() + length);
        Answer answer = blockAddress ? writeBlock(frame, faults, flash) : execute(frame, faults, setup, flash);
        // A command received before the kernel is ready also waits for it: at 200 with readiness
        // at 500, 300 ms are added.
        answer.workMs += std::max<std::int64_t>(0, readyAt - timeMs);
        // The silence that forgets a partial command counts from the answer.
        lastMs = std::max(lastMs, timeMs + answer.workMs + delayMs(answer.faults));
        answers.push_back(std::move(answer));
    }
    return answers;
}

Answer KernelMode1::execute(const Bytes& frame, FaultBook& faults, const Mode1Setup& setup, NorFlash& flash) {
    Answer answer;
    answer.bytes = frame;
    answer.request = requestOf(frame[0]);
    answer.faults = faults.take(answer.request);
    const auto& active = answer.faults;
    const bool refuse = has(active, FaultKind::Refuse);
    unsigned char status = kernel1Refused;
    switch (answer.request) {
    case Request::Kernel1Handshake: status = kernel1Ok; break;
    case Request::Kernel1Blank:
        // The wrong base address gives the same "4" as a flash that is not blank.
        status = address24(frame) == setup.flashBase && flash.blank() && !has(active, FaultKind::NotBlank)
                     ? kernel1Ok
                     : kernel1NotBlank;
        break;
    case Request::Kernel1Erase:
        if (!refuse && address24(frame) == setup.flashBase) {
            flash.erase();
            status = kernel1Ok;
            // Only an erase that is carried out takes time; a refused one is answered without it.
            answer.workMs = setup.eraseMs;
        }
        break;
    case Request::Kernel1WriteCmd:
        if (!refuse && flash.contains(address24(frame), NorFlash::blockBytes)) {
            // Set only on acceptance. After a refusal the bytes that follow are parsed as
            // commands, not as a block.
            blockAddress = address24(frame);
            status = kernel1Ok;
        }
        break;
    default: {
        const std::uint32_t address = address24(frame);
        if (!flash.contains(address, NorFlash::blockBytes)) return answer;
        const Bytes data = flash.read(address, NorFlash::blockBytes);
        const std::uint16_t crc = crcXmodem(data, 0, data.size());
        // The filler differs from "1", so the first "1" in the reply is the status byte. Both
        // filler counts must not be negative, as the cast would turn them into huge sizes.
        answer.reply.assign(static_cast<std::size_t>(setup.readLead), kernel1Noise);
        answer.reply.push_back(kernel1Ok);
        answer.reply.insert(answer.reply.end(), data.begin(), data.end());
        // The CRC covers the 512 data bytes alone, without filler or status.
        answer.reply.push_back(static_cast<unsigned char>(crc >> 8));
        answer.reply.push_back(static_cast<unsigned char>(crc & 0xFF));
        answer.reply.insert(answer.reply.end(), static_cast<std::size_t>(setup.readTail), kernel1Noise);
        if (!has(active, FaultKind::NoClosing)) answer.reply.push_back(kernel1Ok);
        if (has(active, FaultKind::TrailingByte)) {
            const int value = first(active, FaultKind::TrailingByte).value;
            answer.reply.push_back(static_cast<unsigned char>(value < 0 ? 0xFF : value));
        }
        return answer;
    }
    }
    answer.reply = {status};
    return answer;
}

Answer KernelMode1::writeBlock(const Bytes& frame, FaultBook& faults, NorFlash& flash) {
    Answer answer;
    answer.bytes = frame;
    answer.request = Request::Kernel1Data;
    answer.faults = faults.take(answer.request);
    const auto& active = answer.faults;
    const std::uint32_t address = *blockAddress;
    // One command admits one block. The address is cleared before the outcome is known, so a block
    // that fails needs a new write command.
    blockAddress.reset();
    const std::uint16_t crc = crcXmodem(frame, 0, NorFlash::blockBytes);
    const bool crcRight = frame[NorFlash::blockBytes] == (crc >> 8) && frame[NorFlash::blockBytes + 1] == (crc & 0xFF);
    const int stuck = has(active, FaultKind::StuckByte) ? first(active, FaultKind::StuckByte).index : -1;
    // A wrong CRC or a refusal ends the test before program is called, which leaves the flash
    // untouched.
    const bool done = crcRight && !has(active, FaultKind::Refuse) &&
                      flash.program(address, Bytes(frame.begin(), frame.begin() + NorFlash::blockBytes), stuck);
    answer.reply = {done ? kernel1Ok : kernel1Refused};
    return answer;
}

} // namespace sim
