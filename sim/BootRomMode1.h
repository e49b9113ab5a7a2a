#pragma once

#include "Answer.h"
#include "BootRom.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

inline constexpr unsigned char boot1Connected = 'F';
inline constexpr unsigned char boot1Ack = 'i';
inline constexpr unsigned char boot1Refused = 0x15;

// The mode 1 boot ROM. Frames, C being the folded checksum of the bytes named:
//   00 55 66 77 88                      -> "F"  connection
//   00 55 87 00 C(87 00)                -> "i"  calibrate off (once connected)
//   90 00 00 FF 01 C(all five)          -> "i"  flash security (once calibrated)
//   12 AL AH 00 N C1(five) data C2(all) -> "i"  n data bytes (N 0: 256) into RAM at AH:AL,
//                                               wrapping at 64 KiB (once secured)
//   9F AL AH 00 C(four)                 -> "i"  jump: the kernel takes over (once secured)
// A wrong checksum, a frame out of order or a Nak fault is answered 0x15 and
// changes nothing. A jump whose answer is late leaves the boot ROM listening
// until the answer goes out, so jumps resent meanwhile are answered as well.
class BootRomMode1 {
public:
    enum class Stage { NotConnected, Connected, CalibrateOff, Secured };

    // The jump: from takeoverMs the kernel hears the line; it works from readyMs.
    struct Jump {
        std::int64_t takeoverMs = 0;
        std::int64_t readyMs = 0;
    };

    // The controller restarted into its boot ROM (RAM keeps its content).
    void restart();
    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults);
    void discardPartial() { buffer.clear(); }

    Stage stage() const { return current; }
    const std::optional<Jump>& jump() const { return jumped; }
    // length bytes from address, wrapping at 64 KiB.
    Bytes ram(std::uint16_t address, std::size_t length) const { return memory.read(address, length); }
    // Every kernel block frame received, with the address and length it named.
    const std::vector<RamBlock>& blocks() const { return received; }

    static constexpr std::int64_t frameGapMs = 100;

private:
    // Length of the frame at the start of the buffer: 0 when more bytes are needed, -1 for noise.
    int frameLength() const;
    Answer execute(Bytes frame, std::int64_t timeMs, FaultBook& faults);

    Ram memory;
    Bytes buffer;
    std::int64_t lastMs = 0;
    Stage current = Stage::NotConnected;
    std::optional<Jump> jumped;
    std::vector<RamBlock> received;
};

} // namespace sim
