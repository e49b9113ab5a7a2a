#pragma once

#include "Answer.h"
#include "Mode2Setup.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// One file as the shell received it.
struct ShellTransfer {
    ShellFile file = ShellFile::Any;
    int attempt = 0;                 // the nth transfer of this file, from 1
    std::vector<std::size_t> blocks; // the bytes of each write, in order
    Bytes data;
    bool closed = false;  // the shell ended the file on its own
    std::string status;   // the status it sent after it (empty: none)
};

// Everything the shell saw and did.
struct ShellRecord {
    std::vector<std::string> commands; // each command line as received, without its end
    std::vector<ShellTransfer> transfers;
    std::map<ShellFile, Bytes> kept; // the files accepted with "P", the latest of each
    int breaks = 0;
    int restarts = 0;
};

// What the shell says on its own at a clock time (its reply starts then).
struct ShellOutput {
    Bytes bytes;
    std::int64_t atMs = 0;
    bool accepts = false; // the application's "P": the controller restarts once it has been read
};

// The text shell of a download mode 2 controller: a prompt on every break,
// commands echoed and answered, files received with one "*" per 64 bytes and
// ended after an idle time, then checked and answered with a status letter.
// Commands are looked up in one table: a new command is one row and one handler.
class Shell {
public:
    static constexpr int baud = 921600;
    static constexpr const char* prompt = "\r\nkolv terminal\r\n>";

    explicit Shell(const Mode2Setup& setup) : setup(setup) {}

    // A write from the port at timeMs: what the shell answers at once.
    std::vector<Answer> hear(const Bytes& bytes, std::int64_t timeMs);
    // The break went on at timeMs: a file being received is dropped; the prompt follows.
    std::vector<ShellOutput> onBreak(std::int64_t timeMs);
    // Time has come to nowMs: what the shell says by then on its own.
    std::vector<ShellOutput> tick(std::int64_t nowMs);
    // The controller restarted: back at the prompt with nothing half done.
    void restart();

    const ShellRecord& record() const { return history; }

private:
    using Handler = void (Shell::*)(const std::string& line, std::int64_t timeMs, Bytes& reply);
    struct Command {
        const char* word; // the line, or its beginning when the word ends in a blank or ":"
        Handler handler;
    };
    static const Command commands[];

    void runCommand(const std::string& line, std::int64_t timeMs, Bytes& reply);
    void receiveProgram(const std::string& line, std::int64_t timeMs, Bytes& reply);
    void receivePages(const std::string& line, std::int64_t timeMs, Bytes& reply);
    void typeReport(const std::string& line, std::int64_t timeMs, Bytes& reply);

    // Starts receiving a file: the go-ahead text goes into the reply.
    void startFile(ShellFile file, const char* goAhead, std::int64_t timeMs, Bytes& reply);
    Answer receiveBlock(const Bytes& bytes, std::size_t from, std::int64_t timeMs);
    void closeFile(std::vector<ShellOutput>& out);
    const ShellFault* fault(ShellFaultKind kind, int block = 0) const;
    bool silent() const { return fault(ShellFaultKind::Silent) != nullptr; }

    Mode2Setup setup;
    ShellRecord history;
    std::map<ShellFile, int> attempts;

    std::string line; // the command being received
    bool receiving = false;
    std::size_t unacknowledged = 0; // bytes of the current group of 64 without their "*"
    std::int64_t lastByteMs = 0;
    bool chattering = false; // an endless report is running
};

} // namespace sim
