#pragma once

#include "Answer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// What the identity registers hold: name at 65000 (8 registers, 16 characters),
// family at 65008 (5 registers, 10 characters), one value at 65345. Text goes two
// characters a register, the high byte first, padded with zero bytes; longer
// texts are cut.
struct Identity {
    std::string name = "SIMCTRL";
    std::string family = "SIMFAM";
    std::uint16_t value = 1;
};

inline constexpr int modbusSlaveAddress = 1;
inline constexpr int modbusBaud = 19200;
inline constexpr std::uint16_t nameRegister = 65000;
inline constexpr std::uint16_t familyRegister = 65008;
inline constexpr std::uint16_t valueRegister = 65345;

// Appends the Modbus CRC, the byte that the CRC routine returns high going first.
void appendModbusCrc(Bytes& frame);
bool modbusCrcValid(const Bytes& frame);

// The controller's Modbus RTU slave as the application runs it: slave 1,
// function 3 over the identity registers. Frames with a bad CRC or for another
// slave get no answer; other functions, unknown registers and bad counts get an
// exception answer (codes 1, 2 and 3).
class ModbusSlave {
public:
    void setIdentity(const Identity& identity) { id = identity; }
    const Identity& identity() const { return id; }

    // Forgets a partly received frame.
    void reset() { buffer.clear(); }
    // Bytes received at timeMs; a frame ends with a CRC-valid buffer, and a pause
    // longer than frameGapMs starts a new one.
    std::vector<Answer> receive(const Bytes& bytes, std::int64_t timeMs, FaultBook& faults);

    // 3.5 characters of 11 bits at 19200 baud last about 2 ms; the clock counts whole ms.
    static constexpr std::int64_t frameGapMs = 2;

private:
    Answer answerFrame(const Bytes& frame, FaultBook& faults) const;
    std::map<std::uint16_t, std::uint16_t> registers(std::size_t nameLength) const;

    Identity id;
    Bytes buffer;
    std::int64_t lastMs = 0;
};

} // namespace sim
