#pragma once

#include "foundation/Str.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MODBUS {
class TModbusMaster;
class TRegisters;
} // namespace MODBUS

namespace KELMO::CTRLORB {

// The controller's identity registers (slave 1) read over Modbus RTU on the
// COM port the engine is about to use.
class HwController {
public:
    explicit HwController(unsigned comNumber);
    ~HwController();
    HwController(const HwController&) = delete;
    HwController& operator=(const HwController&) = delete;

    // 19200 baud, even parity, 1 stop bit; false when already open or it failed.
    bool open();
    bool close();
    // Name (registers 65000..65007), family (65008..65012), identity value (65345).
    KELMO::Str readHwName();
    KELMO::Str readHwFamily();
    int readHwValue();

    // Two characters a register, high byte first; the first zero byte ends the text.
    static KELMO::Str registersToText(const std::vector<std::uint16_t>& registers);

private:
    std::unique_ptr<MODBUS::TModbusMaster> master;
    unsigned comNumber;
};

} // namespace KELMO::CTRLORB
