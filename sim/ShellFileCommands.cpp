#include "Shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The shell's commands on the controller's files: the web drive 2: is erased
// and written file by file; the application and its pages are read back.
namespace sim {

namespace {

const char* const webFileCommand = "snd 2:";
const char* const readCommand = "getApplication ";
const char* const lineEnd = "\r\n>"; // every answer of these commands ends at the prompt

void append(Bytes& bytes, const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }

// "1" is the application, "2" its pages; anything else names no file.
ShellFile readTarget(const std::string& digit) {
    if (digit == "1") return ShellFile::Program;
    if (digit == "2") return ShellFile::Pages;
    return ShellFile::Any;
}

// Decimal digits only, at most nine of them (a count the shell takes); -1 otherwise.
long readCount(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return -1;
    return std::stol(text);
}

} // namespace

void Shell::formatWebDrive(const std::string&, std::int64_t, Answer& answer) {
    if (faultFor(ShellFaultKind::EraseUnanswered, ShellFile::Any, "", 0, 0)) return;
    history.webDrive.clear();
    if (setup.onFormat) setup.onFormat();
    append(answer.reply, std::string("format ok") + lineEnd);
}

void Shell::receiveWebFile(const std::string& line, std::int64_t timeMs, Answer& answer) {
    // The name is the rest of the line, whatever it holds: the shell takes no quoting.
    startFile(ShellFile::Web, line.substr(std::strlen(webFileCommand)), "", timeMs, answer.reply);
}

// "getApplication t,0" answers the size of file t and starts reading it from its
// first byte; "getApplication t,n" answers the next min(n, rest) bytes. An absent
// file has size 0.
void Shell::sendApplication(const std::string& line, std::int64_t, Answer& answer) {
    const std::string args = line.substr(std::strlen(readCommand));
    const std::size_t comma = args.find(',');
    const ShellFile file = readTarget(args.substr(0, comma));
    const long count = comma == std::string::npos ? -1 : readCount(args.substr(comma + 1));
    if (file == ShellFile::Any || count < 0) {
        append(answer.reply, "unknown command\r\n>");
        return;
    }
    const auto stored = history.kept.find(file);
    const Bytes empty;
    const Bytes& data = stored == history.kept.end() ? empty : stored->second;
    Reading& reading = readings[file];

    if (count == 0) {
        reading = Reading{reading.attempt + 1, 0, 0};
        if (faultFor(ShellFaultKind::NoEcho, file, "", reading.attempt, 0)) answer.reply.clear();
        const ShellFault* sizeLine = faultFor(ShellFaultKind::SizeLine, file, "", reading.attempt, 0);
        append(answer.reply, (sizeLine ? sizeLine->text : std::to_string(data.size())) + lineEnd);
        return;
    }
    ++reading.block;
    const std::size_t from = std::min(reading.position, data.size());
    const std::size_t k = std::min(static_cast<std::size_t>(count), data.size() - from);
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(from);
    answer.reply.insert(answer.reply.end(), first, first + static_cast<std::ptrdiff_t>(k));
    reading.position = from + k;
    append(answer.reply, lineEnd);
    const auto blockFault = [&](ShellFaultKind kind) {
        return faultFor(kind, file, "", reading.attempt, reading.block);
    };
    if (blockFault(ShellFaultKind::BlockExtraByte)) answer.reply.push_back('>');
    if (blockFault(ShellFaultKind::BlockMissingByte)) answer.reply.pop_back();
    if (const ShellFault* slow = blockFault(ShellFaultKind::SlowReply)) answer.workMs = slow->ms;
}

} // namespace sim
