#pragma once

#include "platform/DriveList.h"
#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

// A file of the shell: what a transfer or a fault concerns.
enum class ShellFile { Any, Program, Pages, Web };

const char* toString(ShellFile file);

enum class ShellFaultKind {
    Silent,        // the shell answers nothing at all: no prompt, no echo, no acknowledgement
    RefuseBlock,   // the block is answered "X" alone
    StarThenX,     // the block is answered "*", "X", then the rest of its "*" count
    TooFewStars,   // the block gets one "*" fewer than its groups
    NoClosingLine, // the file ends without "file transfer closed\r\n"; the status still follows
    VanishMidFile, // the port vanishes when the block arrives, for good
    // The web drive.
    EraseUnanswered, // "format 2" is echoed and nothing more: the drive is not erased
    PromptAtBreak,   // only the `breaks`th break after each command line (or the start) gets the prompt
    // Reading a file back ("getApplication"); attempt counts the file's size queries, block the
    // block requests after the latest of them.
    SizeLine,         // the size line holds `text` in place of the size
    NoEcho,           // the size query is answered without any echo
    BlockExtraByte,   // the block reply ends with one byte more
    BlockMissingByte, // the block reply lacks its last byte
    SlowReply,        // the block reply comes `ms` later
};

// One fault of the shell, for the transfers of a file it selects.
struct ShellFault {
    ShellFaultKind kind = ShellFaultKind::Silent;
    ShellFile file = ShellFile::Any;
    int attempt = 0;       // the nth transfer of that file, from 1; 0: every one
    int block = 1;         // block faults: the nth block of the transfer, from 1; 0: every one
    std::string name = {}; // web files: the one of this name (as received); empty: any
    std::string text = {}; // SizeLine: the line's text
    int ms = 0;            // SlowReply: the delay
    int breaks = 1;        // PromptAtBreak: the break that gets the prompt
};

// What the machine sees of the controller after it restarted.
enum class AfterRestart { Port, Drive, Nothing };

// The controller on USB: first the maker's drive, or its virtual COM port.
struct UsbSetup {
    bool driveAtStart = false; // the maker's drive is there, not the port, until the drive is released
    int driveLeavesMs = 300;   // from the release request to the drive leaving; negative: it stays
    int portComesMs = 0;       // from the drive leaving, or from the setup without a drive, to the port; negative: never
    int restartMs = 0;         // from the engine reading the "P" status to the restart (the port vanishes)
    int backMs = 1500;         // from the restart to what comes back
    AfterRestart afterRestart = AfterRestart::Port;
    platform::DriveRecord drive = makerDrive();
    platform::SerialDevice port = controllerPort(); // COM number 0: the controller's own
    std::vector<platform::DriveRecord> otherDrives;
    std::vector<platform::SerialDevice> otherPorts;

    static platform::DriveRecord makerDrive() {
        platform::DriveRecord d;
        d.device = "/dev/sdk";
        d.disk = "/dev/sdk";
        d.type = platform::DriveType::Removable;
        d.bus = platform::DriveBus::Usb;
        d.mediaRemovable = true;
        d.vendor = "KOLV";
        d.model = "PLC Storage";
        d.revision = "1.00";
        d.label = "KOLV";
        return d;
    }
    static platform::SerialDevice controllerPort() {
        platform::SerialDevice p;
        p.devicePath = "/dev/ttyACM0";
        p.vendor = "KOLV"; // the controller's own maker; the chip maker's id names the port
        p.product = "Virtual COM Port";
        p.vendorId = "0483";
        p.productId = "5740";
        return p;
    }
};

// The download mode 2 controller: a text shell at 921600 baud, no parity.
struct Mode2Setup {
    int eofIdleMs = 1000;     // a file ends when no byte has come for this long (from the go-ahead on)
    int partialAckGapMs = 20; // the "*" of a group shorter than 64 bytes comes after this gap
    int checkMs = 100;        // from the closing line to the status
    // The status of each transfer of the file in turn, the last one repeating:
    // its first byte is the letter ("P" accepts the file); "" sends no status.
    std::vector<std::string> programStatus{"P"};
    std::vector<std::string> pagesStatus{"P"};
    std::string report = "Controller KOLV PLC-20\r\nFirmware 2.4.1\r\nApplication accepted\r\n";
    bool endlessReport = false; // the report never ends: more of it at every read
    // The application and pages the controller holds from the start, as if accepted.
    std::map<ShellFile, platform::Bytes> stored;
    // Called when the shell erases its web drive (tests: change the PC's files at that moment).
    std::function<void()> onFormat;
    std::vector<ShellFault> faults;
    UsbSetup usb;
};

} // namespace sim
