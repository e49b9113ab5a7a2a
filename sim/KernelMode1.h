#pragma once

#include "Answer.h"
#include "Mode1Setup.h"
#include "NorFlash.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

inline constexpr unsigned char kernel1Ok = '1';
inline constexpr unsigned char kernel1NotBlank = '4';
inline constexpr unsigned char kernel1Refused = '0';
inline constexpr unsigned char kernel1Noise = 0x55; // never "1"

// The mode 1 kernel once the boot ROM has jumped to it. Commands (a = a0 a1 a2, low byte first):
//   E8          -> "1"
//   48 a        -> "1" when the flash is blank, else "4" (a must be the flash base)
//   38 a        -> "1" after the erase (a must be the flash base), else "0"
//   08 a        -> "1" when the block of 512 bytes at a lies in the flash, else "0";
//                  then the next 514 bytes are the block and its CRC (high byte first):
//                  "1" when the CRC is right and the flash took it, else "0"
//   28 a        -> readLead bytes, "1", the 512 bytes at a, their CRC, readTail bytes,
//                  "1"; nothing when the block is not in the flash
// Bytes that start no command are noise; a partial command, and a write command
// still waiting for its block, are forgotten after 100 ms of silence.
class KernelMode1 {
public:
    // Commands that arrive before readyMs are answered from then on, in order.
    void start(std::int64_t readyMs);
    void stop();
    bool running() const { return active; }

    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults, const Mode1Setup& setup,
                                NorFlash& flash);
    void discardPartial() { buffer.clear(); }

    static constexpr std::int64_t frameGapMs = 100;

private:
    Answer execute(const Bytes& frame, FaultBook& faults, const Mode1Setup& setup, NorFlash& flash);
    Answer writeBlock(const Bytes& frame, FaultBook& faults, NorFlash& flash);

    bool active = false;
    std::int64_t readyAt = 0;
    Bytes buffer;
    std::int64_t lastMs = 0;
    std::optional<std::uint32_t> blockAddress; // a write command is waiting for its block
};

} // namespace sim
