#pragma once

#include "Answer.h"
#include "Flash.h"
#include "Mode0Setup.h"

#include <cstdint>
#include <vector>

namespace sim {

inline constexpr unsigned char kernelOk = 0x00;
inline constexpr unsigned char kernelRefused = 0x01;

// The mode 0 kernel once the boot ROM has started it. Every command must end
// in its trailer:
//   FE                      -> FE F sum            (F: the setup's frame size)
//   EF base0 base1 base2    -> EF lead status sum  (erases every block when base is the flash base)
//   ED a0 a1 a2 L 00 data   -> ED status sum       (writes L bytes at a)
// Status 0 is done; a command with a wrong trailer, a write outside the blocks
// or of more than F - 12 data bytes, and an erase of another base are refused with
// a non-zero status. An information request with a wrong trailer gets no
// answer; bytes that start no command are noise.
class Kernel {
public:
    void start();
    void stop();
    bool running() const { return active; }

    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults,
                                const Mode0Setup& setup, Flash& flash);
    void discardPartial() { buffer.clear(); }

    static constexpr std::int64_t frameGapMs = 100;

private:
    Answer execute(const Bytes& frame, FaultBook& faults, const Mode0Setup& setup, Flash& flash) const;

    bool active = false;
    Bytes buffer;
    std::int64_t lastMs = 0;
};

} // namespace sim
