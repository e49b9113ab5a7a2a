#include "Modbusconsts.h"

#include "foundation/Crc16.h"

namespace MODBUS {

// The foundation's CRC-16 is the same table-driven Modbus CRC in the same byte order.
std::uint16_t modbusCrc(const bVect& bytes) { return KELMO::crc16(bytes); }

} // namespace MODBUS
