#pragma once

#include "Bytes.h"

#include <cstdint>

namespace KELMO {

// CRC-16/MODBUS (reflected 0xA001, start 0xFFFF) returned with the register's
// two bytes exchanged: the high half is the byte a Modbus RTU frame sends first.
std::uint16_t crc16(const bVect& bytes);

} // namespace KELMO
