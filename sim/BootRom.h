#pragma once

#include "Answer.h"

#include <cstdint>
#include <vector>

namespace sim {

inline constexpr unsigned char bootSync = 0x18;
inline constexpr unsigned char bootSyncReply = 0x11;
inline constexpr unsigned char bootBlockAck = 0x01;
inline constexpr unsigned char bootBlockNak = 0x15;
inline constexpr unsigned char bootStart = 0x40;
inline constexpr unsigned char bootStartReply = 0x40;

// The controller's 64 KiB of RAM, into which the boot ROMs load the kernel; addresses wrap.
class Ram {
public:
    Ram() : bytes(0x10000, 0x00) {}
    void store(std::uint16_t address, const unsigned char* data, std::size_t length);
    Bytes read(std::uint16_t address, std::size_t length) const;

private:
    Bytes bytes;
};

// A RAM block frame the boot ROM received.
struct RamBlock {
    std::int64_t timeMs = 0;
    std::uint16_t address = 0;
    std::uint16_t length = 0;
    bool stored = false; // the sum was right and the block went into RAM
};

// The mode 0 boot ROM: answers 0x18 with 0x11; takes RAM block frames
// 00 addrH addrL lenH lenL data sum8 into its 64 KiB of RAM (addresses wrap)
// and acknowledges them with 0x01, or 0x15 when the sum is wrong; on
// 40 00 00 00 00 answers one byte and starts the kernel. Other bytes are noise.
class BootRom {
public:
    // The controller restarted into its boot ROM (RAM keeps its content).
    void restart();
    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults);
    // Forgets a partly received frame (bytes at a rate the boot ROM does not hear).
    void discardPartial() { buffer.clear(); }

    bool kernelStarted() const { return started; }
    // length bytes from address, wrapping at 64 KiB.
    Bytes ram(std::uint16_t address, std::size_t length) const { return memory.read(address, length); }
    const std::vector<RamBlock>& blocks() const { return received; }

    static constexpr std::int64_t frameGapMs = 100;

private:
    // Length of the frame at the start of the buffer: 0 when more bytes are needed, -1 for noise.
    int frameLength() const;

    Ram memory;
    Bytes buffer;
    std::int64_t lastMs = 0;
    bool started = false;
    std::vector<RamBlock> received;
};

} // namespace sim
