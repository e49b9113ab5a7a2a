/*
 * Reads a controller's name, family and identity value through a Modbus master that it owns. The
 * port must be opened first: without an open port the text reads return an empty string and the
 * value read returns -1. Text registers all pass through one decoder.
 */
#include "HwController.h"

#include "modbus/ModbusMaster.h"

namespace KELMO::CTRLORB {

namespace {
constexpr unsigned char identitySlave = 1;
constexpr unsigned short nameRegister = 65000;
constexpr unsigned short nameCount = 8;
constexpr unsigned short familyRegister = 65008;
constexpr unsigned short familyCount = 5;
constexpr unsigned short valueRegister = 65345;
} // namespace

HwController::HwController(unsigned number) : master(std::make_unique<MODBUS::TModbusMaster>()), comNumber(number) {}

// Defined here because the header only forward-declares TModbusMaster, and unique_ptr needs the
// complete type to delete it.
HwController::~HwController() = default;

bool HwController::open() {
    // An exception while opening becomes false, so the caller has one failure path.
    try {
        if (!master || master->IsOpen()) return false;
        return master->OpenCom(static_cast<int>(comNumber), 19200, 2, 1, true);
    } catch (...) {
        return false;
    }
}

bool HwController::close() {
    try {
        return master && master->CloseCom();
    } catch (...) {
        return false;
    }
}

KELMO::Str HwController::readHwName() {
    if (!master || !master->IsOpen()) return {};
    return registersToText(master->ReadHoldingRegisters(identitySlave, nameRegister, nameCount, false));
}

KELMO::Str HwController::readHwFamily() {
    if (!master || !master->IsOpen()) return {};
    return registersToText(master->ReadHoldingRegisters(identitySlave, familyRegister, familyCount, false));
}

int HwController::readHwValue() {
    if (!master || !master->IsOpen()) return -1;
    const auto registers = master->ReadHoldingRegisters(identitySlave, valueRegister, 1, false);
    // An empty answer also gives -1, which no 16-bit register value can equal.
    return registers.empty() ? -1 : registers[0];
}

KELMO::Str HwController::registersToText(const std::vector<std::uint16_t>& registers) {
    KELMO::Str text;
    for (std::uint16_t r : registers) {
        const char high = static_cast<char>(r >> 8);
        const char low = static_cast<char>(r & 0xFF);
        // Registers 0x4142 and 0x4300 give "ABC": the zero low byte ends the text, and later
        // registers are ignored.
        if (high == 0) break;
        text += high;
        if (low == 0) break;
        text += low;
    }
    return text;
}

} // namespace KELMO::CTRLORB
