/*
 * Collects bytes until the whole buffer passes the CRC test, then answers that frame from a
 * register map built out of the identity. A request is checked in steps: function, frame length
 * and count, then register addresses, and the first failure decides the exception code. Faults are
 * counted once per frame addressed to this slave. Those that choose the content act while the
 * reply is built, and those that damage the frame act on the finished reply.
 */
#include "ModbusSlave.h"

#include "foundation/Crc16.h"

namespace sim {
namespace {

constexpr unsigned char readHolding = 0x03;
constexpr std::size_t longestFrame = 256;

void putText(std::map<std::uint16_t, std::uint16_t>& regs, std::uint16_t start, int count, const std::string& text) {
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        // The cast to unsigned char keeps a negative char from setting bits above its byte.
        // "SIMCTRL" fills four registers, the last holding 0x4C00, and the remaining name
        // registers become 0.
        const unsigned high = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
        const unsigned low = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        regs[static_cast<std::uint16_t>(start + i)] = static_cast<std::uint16_t>(high << 8 | low);
    }
}

Bytes exceptionFrame(unsigned char function, int code) {
    Bytes frame{static_cast<unsigned char>(modbusSlaveAddress), static_cast<unsigned char>(function | 0x80),
                static_cast<unsigned char>(code)};
    appendModbusCrc(frame);
    return frame;
}

} // namespace

void appendModbusCrc(Bytes& frame) {
    const std::uint16_t crc = KELMO::crc16(frame);
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    frame.push_back(static_cast<unsigned char>(crc & 0xFF));
}

bool modbusCrcValid(const Bytes& frame) {
    // The shortest frame tested is address, function and two CRC bytes.
    if (frame.size() < 4) return false;
    const Bytes body(frame.begin(), frame.end() - 2);
    const std::uint16_t crc = KELMO::crc16(body);
    return frame[frame.size() - 2] == (crc >> 8) && frame.back() == (crc & 0xFF);
}

std::vector<Answer> ModbusSlave::receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults) {
    // A pause of exactly 2 ms still continues the frame; 3 ms starts a new one.
    if (timeMs - lastMs > frameGapMs) buffer.clear();
    lastMs = timeMs;
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    if (!modbusCrcValid(buffer)) {
        // Without this limit, a stream that never passes the CRC test and never pauses would grow
        // the buffer endlessly.
        if (buffer.size() > longestFrame) buffer.clear();
        return {};
    }
    Bytes frame;
    // The swap also empties the buffer, so a frame for another slave is consumed here as well.
    frame.swap(buffer);
    if (frame[0] != modbusSlaveAddress) return {};
    return {answerFrame(frame, faults)};
}

Answer ModbusSlave::answerFrame(const Bytes& frame, FaultBook& faults) const {
    Answer answer;
    answer.request = Request::Modbus;
    answer.bytes = frame;
    const unsigned char function = frame[1];
    const bool isRead = function == readHolding && frame.size() == 8;
    // -1 tells the fault book that the request has no first register.
    const int start = isRead ? (frame[2] << 8 | frame[3]) : -1;
    const int count = isRead ? (frame[4] << 8 | frame[5]) : 0;
    answer.faults = faults.take(Request::Modbus, start);
    const auto& active = answer.faults;

    if (has(active, FaultKind::ExceptionAnswer)) {
        const int code = first(active, FaultKind::ExceptionAnswer).value;
        answer.reply = exceptionFrame(function, code < 0 ? 4 : code);
    } else if (function != readHolding) {
        answer.reply = exceptionFrame(function, 1);
    } else if (!isRead || count < 1 || count > 125) {
        // 125 registers give 250 data bytes, which still fit the one-byte count.
        answer.reply = exceptionFrame(function, 3);
    } else {
        std::size_t nameLength = id.name.size();
        if (has(active, FaultKind::ShortName)) {
            const int length = first(active, FaultKind::ShortName).value;
            // Only the text is shortened; all eight name registers remain readable, padded with
            // zeros.
            nameLength = std::min<std::size_t>(nameLength, length < 0 ? 2 : static_cast<std::size_t>(length));
        }
        const auto regs = registers(nameLength);
        Bytes reply{static_cast<unsigned char>(modbusSlaveAddress), readHolding, static_cast<unsigned char>(count * 2)};
        for (int i = 0; i < count && !reply.empty(); ++i) {
            const auto found = regs.find(static_cast<std::uint16_t>(start + i));
            // One missing register fails the whole read. Name and family adjoin, so 13 registers
            // from 65000 succeed and 14 give exception 2. The comparison with 0xFFFF stops a read
            // past the last address from wrapping to register 0.
            if (start + i > 0xFFFF || found == regs.end()) {
                reply.clear();
                break;
            }
            reply.push_back(static_cast<unsigned char>(found->second >> 8));
            reply.push_back(static_cast<unsigned char>(found->second & 0xFF));
        }
        // A successful reply holds at least its three header bytes, so empty can stand for a
        // failed read.
        if (reply.empty()) {
            answer.reply = exceptionFrame(function, 2);
        } else {
            appendModbusCrc(reply);
            answer.reply = reply;
        }
    }

    Bytes& reply = answer.reply;
    // The order of these three matters. Changing the slave computes a new CRC, which would undo an
    // earlier BadCrc, and BadCrc must hit the last CRC byte before a trailing byte is appended.
    if (has(active, FaultKind::WrongSlave)) {
        reply.resize(reply.size() - 2);
        reply[0] = modbusSlaveAddress + 1;
        appendModbusCrc(reply);
    }
    if (has(active, FaultKind::BadCrc)) reply.back() ^= 0xFF;
    if (has(active, FaultKind::TrailingByte)) {
        const int value = first(active, FaultKind::TrailingByte).value;
        reply.push_back(static_cast<unsigned char>(value < 0 ? 0xFF : value));
    }
    return answer;
}

// Built afresh for each read, so a changed identity shows in the next answer.
std::map<std::uint16_t, std::uint16_t> ModbusSlave::registers(std::size_t nameLength) const {
    std::map<std::uint16_t, std::uint16_t> regs;
    putText(regs, nameRegister, 8, id.name.substr(0, nameLength));
    putText(regs, familyRegister, 5, id.family);
    regs[valueRegister] = id.value;
    return regs;
}

} // namespace sim
