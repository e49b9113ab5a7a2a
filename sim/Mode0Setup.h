#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// One flash block as the product's catalogue gives it: an offset from the flash base and a length.
struct FlashBlock {
    std::uint32_t from = 0;
    std::uint32_t length = 0;
};

// The mode 0 controller: its boot ROM, its kernel and its flash.
struct Mode0Setup {
    int bootRate = 9600;            // "BIROMRate": the only rate the boot ROM hears
    int kernelRate = 115200;        // "KernelRate": the only rate the kernel hears
    std::uint8_t frameSize = 140;   // F of the information reply: writes take at most F - 12 data bytes
    std::uint32_t flashBase = 0;    // "FlashBaseAddr"; the chip erase must name it
    std::vector<FlashBlock> blocks; // "From"/"Length" of each block
    std::uint8_t flashFill = 0xFF;  // flash content before the first erase
    std::uint8_t eraseLead = 0x00;  // the leading byte of the erase reply after the echo
    int eraseMs = 0;                // the chip erase works this long before it answers
};

} // namespace sim
