/*
 * Packs answer bytes into 16-bit registers: 12 34 56 gives 0x1234, then 0x5600, padded with zero.
 */
#include "Registers.h"

namespace MODBUS {

TRegisters::TRegisters(const bVect& bytes) {
    reserve((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint16_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        push_back(static_cast<std::uint16_t>(bytes[i] << 8 | low));
    }
}

} // namespace MODBUS
