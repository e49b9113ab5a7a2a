/*
 * Plays a text shell with two main states: typed lines are echoed and run through a command table,
 * and a command that starts a file makes the following bytes file data. hear answers what arrives,
 * while anything that depends on silence, such as the star of a short group, the closing line and
 * the status, comes from tick, so a transfer finishes only if tick keeps being called. A break or
 * restart abandons the transfer. Faults are matched against the newest entry of history.transfers,
 * which therefore also serves as the current transfer.
 */
#include "Shell.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::size_t ackGroup = 64;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void append(Bytes& bytes, const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }

} // namespace

const char* toString(ShellFile file) {
    switch (file) {
    case ShellFile::Any: return "Any";
    case ShellFile::Program: return "Program";
    case ShellFile::Pages: return "Pages";
    case ShellFile::Web: return "Web";
    }
    return "?";
}

// The first matching entry wins. A word that ends in a space or colon matches as a prefix and
// leaves the rest of the line as its argument; others must match exactly.
const Shell::Command Shell::commands[] = {
    {"program", &Shell::receiveProgram},
    {"zavi", &Shell::receivePages},
    {"type 1:\\info.txt", &Shell::typeReport},
    {"format 2", &Shell::formatWebDrive},
    {"snd 2:", &Shell::receiveWebFile},
    {"getApplication ", &Shell::sendApplication},
};

std::vector<Answer> Shell::hear(const Bytes& bytes, std::int64_t timeMs) {
    if (silent()) return {};
    // File data is neither echoed nor searched for line ends, so a file may hold any bytes.
    if (receiving) return {receiveBlock(bytes, 0, timeMs)};
    Answer answer;
    answer.bytes = bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        answer.reply.push_back(b); // every byte typed is echoed
        if (b != '\r' && b != '\n') {
            // The line outlives the call, so a command may arrive in several writes.
            line += static_cast<char>(b);
            continue;
        }
        // CR LF ends a line once; a CR alone is echoed as a line end all the same.
        if (b == '\r') {
            const bool lf = i + 1 < bytes.size() && bytes[i + 1] == '\n';
            if (lf) ++i;
            answer.reply.push_back('\n');
        }
        // An LF that comes in the write after its CR finds the line empty here, so the command
        // does not run twice.
        if (line.empty()) continue;
        const std::string command = line;
        line.clear();
        breaksSinceLine = 0;
        history.commands.push_back(command);
        runCommand(command, timeMs, answer);
        if (receiving && i + 1 < bytes.size()) {
            // Bytes behind the command in the same write are the file's first.
            Answer data = receiveBlock(bytes, i + 1, timeMs);
            answer.reply.insert(answer.reply.end(), data.reply.begin(), data.reply.end());
            answer.faults = data.faults;
            break;
        }
    }
    return {answer};
}

void Shell::runCommand(const std::string& command, std::int64_t timeMs, Answer& answer) {
    for (const Command& c : commands) {
        const std::string word = c.word;
        const bool prefix = word.back() == ' ' || word.back() == ':';
        if (prefix ? command.rfind(word, 0) == 0 : command == word) {
            (this->*c.handler)(command, timeMs, answer);
            return;
        }
    }
    append(answer.reply, "unknown command\r\n>");
}

void Shell::receiveProgram(const std::string&, std::int64_t timeMs, Answer& answer) {
    startFile(ShellFile::Program, "", "send file to program user space\r\n\n", timeMs, answer.reply);
}

void Shell::receivePages(const std::string&, std::int64_t timeMs, Answer& answer) {
    startFile(ShellFile::Pages, "", "send file to program zavi pages\r\n\n", timeMs, answer.reply);
}

void Shell::typeReport(const std::string&, std::int64_t, Answer& answer) {
    append(answer.reply, setup.report);
    if (setup.endlessReport) chattering = true;
    else append(answer.reply, ">");
}

void Shell::startFile(ShellFile file, const std::string& name, const char* goAhead, std::int64_t timeMs,
                      Bytes& reply) {
    ShellTransfer transfer;
    transfer.file = file;
    transfer.name = name;
    // Attempts count from 1 for each file and name, and a restart does not reset them, so faults
    // and statuses can select the nth try.
    transfer.attempt = ++attempts[{file, name}];
    history.transfers.push_back(transfer);
    receiving = true;
    unacknowledged = 0;
    // The idle time starts now, so a file that never gets a byte still closes, empty.
    lastByteMs = timeMs;
    append(reply, goAhead);
}

// Needs a transfer already started by startFile, since it adds to the newest one.
Answer Shell::receiveBlock(const Bytes& bytes, std::size_t from, std::int64_t timeMs) {
    ShellTransfer& transfer = history.transfers.back();
    const std::size_t count = bytes.size() - from;
    transfer.blocks.push_back(count);
    transfer.data.insert(transfer.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    lastByteMs = timeMs;
    const int block = static_cast<int>(transfer.blocks.size());

    Answer answer;
    answer.bytes = bytes;
    if (fault(ShellFaultKind::VanishMidFile, block)) {
        answer.faults.push_back(Fault{Request::Any, FaultKind::Vanish});
        // Stops tick from closing the file later; its bytes stay in the history but are never kept
        // as accepted.
        receiving = false;
        return answer;
    }
    // One "*" for each group of 64 bytes complete; a short group's comes after a gap.
    const std::size_t total = unacknowledged + count;
    std::size_t stars = total / ackGroup;
    // The remainder carries into the next block: 100 bytes give one star and leave 36, and 28 more
    // complete the second group.
    unacknowledged = total % ackGroup;
    if (fault(ShellFaultKind::RefuseBlock, block)) {
        answer.reply = {'X'};
        return answer;
    }
    if (fault(ShellFaultKind::TooFewStars, block)) {
        // With no whole group to take a star from, the one dropped is the short group's, which
        // tick would have sent.
        if (stars > 0) --stars;
        else unacknowledged = 0;
    }
    answer.reply.assign(stars, '*');
    if (fault(ShellFaultKind::StarThenX, block)) {
        // The X goes in at position 1, so there must be a star before it; 192 bytes give "*X**".
        if (stars == 0) answer.reply = {'*'};
        unacknowledged = 0;
        answer.reply.insert(answer.reply.begin() + 1, 'X');
    }
    return answer;
}

std::vector<ShellOutput> Shell::onBreak(std::int64_t timeMs) {
    if (silent()) return {};
    ++history.breaks;
    ++breaksSinceLine;
    // The file is dropped without a closing line or status, and half-typed text goes too.
    receiving = false;
    chattering = false;
    unacknowledged = 0;
    line.clear();
    const ShellFault* late = faultFor(ShellFaultKind::PromptAtBreak, ShellFile::Any, "", 0, 0);
    // With breaks at 2, the first break after a command line is ignored and the second gets the
    // prompt, as do later ones until the next command.
    if (late && breaksSinceLine < late->breaks) return {};
    return {{text(prompt), timeMs}};
}

std::vector<ShellOutput> Shell::tick(std::int64_t nowMs) {
    std::vector<ShellOutput> out;
    if (silent()) return out;
    if (receiving) {
        // Handled before the close, so a late tick that finds both due still puts the star ahead
        // of the closing line.
        if (unacknowledged > 0 && nowMs >= lastByteMs + setup.partialAckGapMs) {
            out.push_back({{'*'}, lastByteMs + setup.partialAckGapMs});
            unacknowledged = 0;
        }
        if (nowMs >= lastByteMs + setup.eofIdleMs) closeFile(out);
    } else if (chattering) {
        out.push_back({text("and more of the report\r\n"), nowMs});
    }
    return out;
}

void Shell::closeFile(std::vector<ShellOutput>& out) {
    receiving = false;
    ShellTransfer& transfer = history.transfers.back();
    // Times count from the last byte, not from the tick that noticed: a last byte at 5000 with the
    // default setup closes at 6000 and gets its status at 6100.
    const std::int64_t closedAt = lastByteMs + setup.eofIdleMs;
    if (!fault(ShellFaultKind::NoClosingLine)) {
        out.push_back({text("file transfer closed\r\n"), closedAt});
        // Without the closing line the transfer stays unclosed, and a web file does not reach the
        // drive.
        transfer.closed = true;
        // A web file is on the drive once the shell has closed it; it gets no status.
        if (transfer.file == ShellFile::Web) history.webDrive[transfer.name] = transfer.data;
    }
    // The application and its pages are checked and get a status; other files would not.
    const std::vector<std::string>* statuses = nullptr;
    if (transfer.file == ShellFile::Program) statuses = &setup.programStatus;
    if (transfer.file == ShellFile::Pages) statuses = &setup.pagesStatus;
    if (!statuses || statuses->empty()) return;
    // The last status repeats: with two configured, attempts 2, 3 and later all use the second.
    const std::size_t nth = std::min<std::size_t>(static_cast<std::size_t>(transfer.attempt), statuses->size());
    transfer.status = (*statuses)[nth - 1];
    // An empty status sends nothing, not even the prompt.
    if (transfer.status.empty()) return;
    ShellOutput status{text(transfer.status + "\r\n>"), closedAt + setup.checkMs};
    if (transfer.status[0] == 'P') {
        // Replaced only on acceptance, so a refused transfer leaves the earlier copy in place.
        history.kept[transfer.file] = transfer.data;
        // The accepted application is what the controller restarts for.
        status.accepts = transfer.file == ShellFile::Program;
    }
    out.push_back(status);
}

void Shell::restart() {
    receiving = false;
    chattering = false;
    unacknowledged = 0;
    line.clear();
    ++history.restarts;
}

const ShellFault* Shell::fault(ShellFaultKind kind, int block) const {
    // Silence belongs to no transfer, so only a fault with file Any, no name and attempt 0
    // matches.
    if (kind == ShellFaultKind::Silent) return faultFor(kind, ShellFile::Any, "", 0, 0);
    if (history.transfers.empty()) return nullptr;
    const ShellTransfer& current = history.transfers.back();
    return faultFor(kind, current.file, current.name, current.attempt, block);
}

const ShellFault* Shell::faultFor(ShellFaultKind kind, ShellFile file, const std::string& name, int attempt,
                                  int block) const {
    for (const ShellFault& f : setup.faults) {
        if (f.kind != kind) continue;
        if (f.file != ShellFile::Any && f.file != file) continue;
        if (!f.name.empty() && f.name != name) continue;
        if (f.attempt != 0 && f.attempt != attempt) continue;
        // A block of 0 from the caller means the question is not about a block, and the fault's
        // own number is ignored.
        if (block > 0 && f.block != 0 && f.block != block) continue;
        return &f;
    }
    return nullptr;
}

} // namespace sim
