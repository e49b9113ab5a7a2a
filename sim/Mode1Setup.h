#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// One flash address range of a mode 1 product ("MinFLASH"/"MaxFLASH" and the
// numbered pairs). Blocks may start up to max and run 512 bytes from there, so
// the flash behind a range reaches max rounded up to whole 512-byte blocks from min.
struct FlashRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
};

// The mode 1 controller: its boot ROM, its kernel and its NOR flash.
struct Mode1Setup {
    int bootRate = 38400;           // "BIROMRate": the only rate the boot ROM hears
    int kernelRate = 115200;        // "KernelRate": the only rate the kernel hears
    std::uint32_t flashBase = 0;    // "FlashBaseAddr": the blank check and the erase must name it
    std::vector<FlashRange> ranges; // the flash there is
    std::uint8_t flashFill = 0xFF;  // flash content before the first erase
    int eraseMs = 0;                // the erase works this long before it answers
    int readLead = 0;               // bytes a read reply sends before its start "1"
    int readTail = 0;               // bytes a read reply sends between the CRC and the closing "1"
};

} // namespace sim
