#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// What the controller understood a request to be; faults select requests by it.
enum class Request {
    Any,          // every request below
    Modbus,       // a read of the identity registers
    Boot,         // any boot ROM frame below
    BootSync,     // 0x18
    BootBlock,    // a RAM block frame
    BootStart,    // the start-kernel frame
    Kernel,       // any kernel command below
    KernelInfo,   // 0xFE
    KernelErase,  // 0xEF
    KernelWrite,  // 0xED
    // Download mode 1; Boot and Kernel above cover these as well.
    Boot1Connect,     // 00 55 66 77 88
    Boot1Calibrate,   // 00 55 87 00 C
    Boot1Security,    // 90 00 00 FF 01 C
    Boot1Block,       // 12 AL AH 00 N C1 data C2
    Boot1Jump,        // 9F AL AH 00 C
    Kernel1Handshake, // E8
    Kernel1Blank,     // 48 a0 a1 a2
    Kernel1Erase,     // 38 a0 a1 a2
    Kernel1WriteCmd,  // 08 a0 a1 a2
    Kernel1Data,      // the 512 block bytes and their CRC after a write command
    Kernel1Read,      // 28 a0 a1 a2
};

bool covers(Request selector, Request request);
const char* toString(Request request);

enum class FaultKind {
    // Any responder: what happens to the reply on the wire.
    Drop,     // no reply
    Delay,    // the reply comes `ms` later than it would
    Corrupt,  // byte `index` (negative: from the end) XOR `value` (0xFF when -1)
    Split,    // the first `index` bytes (half when 0) come at once, the rest `ms` later
    Vanish,   // the port vanishes when the request arrives; no reply
    // Modbus slave.
    WrongSlave,      // answer from slave 2, with a valid CRC
    BadCrc,          // the CRC's last byte is wrong
    TrailingByte,    // one byte `value` (0xFF when -1) after the valid frame; 0x00 would
                     // pass the CRC test together with the frame's last CRC byte
    ExceptionAnswer, // function code + 0x80 and exception code `value` (4 when -1)
    ShortName,       // the name registers hold only the first `value` characters (2 when -1)
    // Boot ROM.
    Nak,             // a RAM block is answered 0x15 and not stored
    // Kernel.
    WrongChecksum,   // the reply checksum's low byte is wrong
    WrongEcho,       // the first reply byte is not the command code (checksum consistent with it)
    Refuse,          // erase or write answered with a non-zero status; nothing changes
    // Download mode 1 (Nak: a boot ROM frame answered 0x15 and not acted on;
    // Refuse: a kernel command answered "0" and not acted on; TrailingByte: a
    // byte `value` after a read reply's closing "1").
    LateStart,       // the jump: the kernel starts `ms` after it, then answers every command it got
    NotBlank,        // a blank check answered "4" whatever the flash holds
    StuckByte,       // a data frame: byte `index` of the block keeps its old value, acknowledged all the same
    NoClosing,       // a read reply without its closing "1"
};

// One fault. It counts the requests it selects from the moment it is added and
// acts on matches nth .. nth + times - 1 (times 0: every match from nth on).
struct Fault {
    Request on = Request::Any;
    FaultKind kind = FaultKind::Drop;
    int nth = 1;
    int times = 0;
    int ms = 0;
    int index = 0;
    int value = -1;
    int registerStart = -1; // Modbus reads only: the read's first register (-1: any)
};

// The faults of one controller with their match counters.
class FaultBook {
public:
    void add(const Fault& fault);
    void clear();
    // Counts the request against every fault that selects it and returns those that act on it.
    std::vector<Fault> take(Request request, int registerStart = -1);

private:
    struct Entry {
        Fault fault;
        int matches = 0;
    };
    std::vector<Entry> entries;
};

bool has(const std::vector<Fault>& active, FaultKind kind);
// The first active fault of that kind (has() must be true).
const Fault& first(const std::vector<Fault>& active, FaultKind kind);
// The sum of the active Delay faults' ms.
std::int64_t delayMs(const std::vector<Fault>& active);

} // namespace sim
