#pragma once

#include "Registers.h"

#include "foundation/Bytes.h"
#include "platform/SerialPort.h"

#include <cstdint>
#include <memory>

namespace MODBUS {

// Modbus RTU master on one COM port. Every operation runs to its end on the
// calling thread and waits by polling the port on the process clock; failures
// show in the return values and the statistics, never as exceptions. One
// thread at a time.
class TModbusMaster {
public:
    // The counters and the adaptive answer time-out.
    struct Statistics {
        std::int32_t sends = 0;
        std::int32_t transactions = 0;
        std::int32_t noAnswers = 0;
        std::int32_t badCrcs = 0;
        std::int32_t wrongAddresses = 0;
        std::int32_t wrongByteCounts = 0;
        std::int32_t functionErrors = 0;
        std::int32_t sendFailures = 0;
        std::int32_t failuresInRow = 0;
        std::int32_t successStreak = 0;
        std::int32_t timeout = 0;     // ms
        std::int32_t baseTimeout = 0; // ms; 0 until learnt
        bool operator==(const Statistics&) const = default;
    };

    TModbusMaster();
    ~TModbusMaster();
    TModbusMaster(const TModbusMaster&) = delete;
    TModbusMaster& operator=(const TModbusMaster&) = delete;

    // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space, any other none.
    bool OpenCom(int comNumber, int baud, int parity, short stopBits, bool noHwFlow);
    bool CloseCom();
    bool IsOpen();
    // Level 0 switches the line on, any other level off.
    void SetDTR(short level);
    void SetRTS(short level);
    // The registers of the answer, or an empty list on any failure. alt asks with
    // the alternative function code.
    TRegisters ReadHoldingRegisters(unsigned char slave, unsigned short start, unsigned short count,
                                    bool alt);

    Statistics statistics() const { return stats; }

private:
    bVect Query(unsigned char slave, unsigned char function, const bVect& data);
    bool ClearBuffers();
    bool WriteQuery(const bVect& frame);
    bVect ReadAnswer();
    void RaiseTimeout();
    void LearnTimeout();
    void AppendCrc(bVect& frame) const;
    bool CheckCrc(const bVect& frame) const;
    void ResetStatistics();
    void LoadMessages();

    std::unique_ptr<platform::SerialPort> port;
    Statistics stats;
};

} // namespace MODBUS
