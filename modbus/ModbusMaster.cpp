#include "ModbusMaster.h"

#include "ModbusTexts.h"
#include "Modbusconsts.h"

#include "foundation/MessageBoxes.h"
#include "foundation/TraceLog.h"
#include "platform/PlatformError.h"

namespace MODBUS {
namespace {

platform::Parity parityOf(int parity) {
    switch (parity) {
    case 1: return platform::Parity::Odd;
    case 2: return platform::Parity::Even;
    case 3: return platform::Parity::Mark;
    case 4: return platform::Parity::Space;
    default: return platform::Parity::None;
    }
}

} // namespace

TModbusMaster::TModbusMaster() {
    // Nothing reads the time-out before the first OpenCom sets it; start where OpenCom would.
    stats.timeout = startTimeoutMs;
    ResetStatistics();
    // The master never waits on port events: it always polls.
    port = platform::makeSerialPort();
    LoadMessages();
}

TModbusMaster::~TModbusMaster() { CloseCom(); }

void TModbusMaster::ResetStatistics() {
    const std::int32_t keptTimeout = stats.timeout;
    stats = Statistics{};
    stats.timeout = keptTimeout;
}

void TModbusMaster::LoadMessages() { translateMasterTexts(); }

bool TModbusMaster::OpenCom(int comNumber, int baud, int parity, short stopBits, bool noHwFlow) {
    if (!CloseCom()) {
        KELMO::showError(masterText(MasterText::STR_MSG_CANNOT_CLOSE_COM_PORT).toUnicodeString());
        return false;
    }
    try {
        port->setComNumber(comNumber);
        port->setBaud(baud);
        port->setStopBits(stopBits);
        stats.timeout = startTimeoutMs;
        port->setParity(parityOf(parity));
        // The buffer sizes, XON/XOFF characters and hardware flow options have
        // no counterpart here: the port is always raw with no flow control.
        (void)noHwFlow;
        SetRTS(1);
        SetDTR(1);
    } catch (const platform::PlatformError&) {
        return false;
    }
    try {
        port->open();
    } catch (const platform::PlatformError& error) {
        const KELMO::Str message =
            masterText(MasterText::STR_MSG_EXCEPTION_COM_OPEN) + ": " + KELMO::Str(error.message());
        KELMO::log(__FILE__, "TModbusMaster::OpenCom", __LINE__, message.c_str());
        return false;
    }
    return true;
}

bool TModbusMaster::CloseCom() {
    try {
        port->close();
        return true;
    } catch (const platform::PlatformError&) {
        return false;
    }
}

bool TModbusMaster::IsOpen() { return port->isOpen(); }

void TModbusMaster::SetDTR(short level) { port->setDtr(level == 0); }

void TModbusMaster::SetRTS(short level) { port->setRts(level == 0); }

TRegisters TModbusMaster::ReadHoldingRegisters(unsigned char slave, unsigned short start,
                                               unsigned short count, bool alt) {
    const bVect data{static_cast<unsigned char>(start >> 8), static_cast<unsigned char>(start),
                     static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
    bVect answer = Query(slave, alt ? fcReadHoldingRegistersAlt : fcReadHoldingRegisters, data);
    if (answer.empty()) return {};
    // A byte count that disagrees is counted, and the answer used all the same.
    if (answer[0] != static_cast<unsigned char>(answer.size() - 1)) ++stats.wrongByteCounts;
    answer.erase(answer.begin());
    return TRegisters(answer);
}

} // namespace MODBUS
