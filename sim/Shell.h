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
    std::string name;                // a web file's name as received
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
    std::map<std::string, Bytes> webDrive; // drive 2: the web files closed since the last erase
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
// ended after an idle time, then checked and answered with a status letter;
// a web drive that is erased and written file by file; the application and
// its pages read back in blocks. Commands are looked up in one table: a new
// command is one row and one handler.
class Shell {
public:
    static constexpr int baud = 921600;
    static constexpr const char* prompt = "\r\nkolv terminal\r\n>";

    explicit Shell(const Mode2Setup& setup) : setup(setup) { history.kept = setup.stored; }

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
    // A handler appends its answer to answer.reply, which holds the command's echo.
    using Handler = void (Shell::*)(const std::string& line, std::int64_t timeMs, Answer& answer);
    struct Command {
        const char* word; // the line, or its beginning when the word ends in a blank or ":"
        Handler handler;
    };
    static const Command commands[];

    void runCommand(const std::string& line, std::int64_t timeMs, Answer& answer);
    void receiveProgram(const std::string& line, std::int64_t timeMs, Answer& answer);
    void receivePages(const std::string& line, std::int64_t timeMs, Answer& answer);
    void typeReport(const std::string& line, std::int64_t timeMs, Answer& answer);
    // The controller's files (ShellFileCommands.cpp).
    void formatWebDrive(const std::string& line, std::int64_t timeMs, Answer& answer);
    void receiveWebFile(const std::string& line, std::int64_t timeMs, Answer& answer);
    void sendApplication(const std::string& line, std::int64_t timeMs, Answer& answer);

    // Starts receiving a file: the go-ahead text goes into the reply.
    void startFile(ShellFile file, const std::string& name, const char* goAhead, std::int64_t timeMs, Bytes& reply);
    Answer receiveBlock(const Bytes& bytes, std::size_t from, std::int64_t timeMs);
    void closeFile(std::vector<ShellOutput>& out);
    // A fault of the kind for the file being received (block: its nth block, 0 none).
    const ShellFault* fault(ShellFaultKind kind, int block = 0) const;
    // A fault of the kind for a file, its nth transfer (or read) and its block.
    const ShellFault* faultFor(ShellFaultKind kind, ShellFile file, const std::string& name, int attempt,
                               int block) const;
    bool silent() const { return fault(ShellFaultKind::Silent) != nullptr; }

    Mode2Setup setup;
    ShellRecord history;
    std::map<std::pair<ShellFile, std::string>, int> attempts;

    // Reading a file back: the shell keeps its own position per file.
    struct Reading {
        int attempt = 0;           // the nth size query of the file
        int block = 0;             // block requests since that query
        std::size_t position = 0;  // bytes handed out since that query
    };
    std::map<ShellFile, Reading> readings;
    int breaksSinceLine = 0; // breaks since the shell last heard a command line (or started)

    std::string line; // the command being received
    bool receiving = false;
    std::size_t unacknowledged = 0; // bytes of the current group of 64 without their "*"
    std::int64_t lastByteMs = 0;
    bool chattering = false; // an endless report is running
};

} // namespace sim
