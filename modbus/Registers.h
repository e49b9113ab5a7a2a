#pragma once

#include "foundation/Bytes.h"

#include <cstdint>
#include <vector>

namespace MODBUS {

// Holding registers in answer order.
class TRegisters : public std::vector<std::uint16_t> {
public:
    using std::vector<std::uint16_t>::vector;
    TRegisters() = default;
    // Two bytes a register, high byte first; an odd last byte is a register's high byte.
    explicit TRegisters(const bVect& bytes);
};

} // namespace MODBUS
