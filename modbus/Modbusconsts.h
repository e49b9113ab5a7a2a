#pragma once

#include "foundation/Bytes.h"

#include <cstdint>

namespace MODBUS {

// Port buffer sizes the master asks for, each way.
constexpr int inBufferSize = 1024;
constexpr int outBufferSize = 1024;
// Upper limit of the adaptive answer time-out.
constexpr int maxTimeoutMs = 1000;
// Time-out every OpenCom starts from.
constexpr int startTimeoutMs = 100;
// Added to the function code in a slave's exception answer.
constexpr std::uint8_t exceptionFlag = 0x80;

// Function codes.
constexpr std::uint8_t fcReadCoils = 0x01;
constexpr std::uint8_t fcReadDiscreteInputs = 0x02;
constexpr std::uint8_t fcReadHoldingRegisters = 0x03;
constexpr std::uint8_t fcReadInputRegisters = 0x04;
constexpr std::uint8_t fcWriteSingleCoil = 0x05;
constexpr std::uint8_t fcWriteSingleRegister = 0x06;
constexpr std::uint8_t fcReadExceptionStatus = 0x07;
constexpr std::uint8_t fcDiagnostics = 0x08;
constexpr std::uint8_t fcGetCommEventCounter = 0x0B;
constexpr std::uint8_t fcGetCommEventLog = 0x0C;
constexpr std::uint8_t fcWriteMultipleCoils = 0x0F;
constexpr std::uint8_t fcWriteMultipleRegisters = 0x10;
constexpr std::uint8_t fcReportSlaveId = 0x11;
constexpr std::uint8_t fcReadFileRecord = 0x14;
constexpr std::uint8_t fcWriteFileRecord = 0x15;
constexpr std::uint8_t fcMaskWriteRegister = 0x16;
constexpr std::uint8_t fcReadWriteMultipleRegisters = 0x17;
constexpr std::uint8_t fcReadFifoQueue = 0x18;
// The alternative code of the read-holding-registers request.
constexpr std::uint8_t fcReadHoldingRegistersAlt = 0x33;
// User-defined codes.
constexpr std::uint8_t fcUser65 = 0x65;
constexpr std::uint8_t fcUser66 = 0x66;
constexpr std::uint8_t fcUser67 = 0x67;

// CRC-16 of a Modbus RTU frame over bytes; the high half is the byte sent first.
std::uint16_t modbusCrc(const bVect& bytes);

} // namespace MODBUS
