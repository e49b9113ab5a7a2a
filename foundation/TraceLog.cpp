#include "TraceLog.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace KELMO {
namespace {

std::mutex logLock;
bool logHeaderWritten = false;
std::string overridePath;
std::function<void()> beepHook;

std::string executableLogPath() {
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved)) return std::string(resolved) + ".log";
    return "Fendra.log";
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The text after the last folder separator ("/", "\" or ":").
std::string extractFileName(const char* path) {
    const std::string p = path ? path : "";
    const auto cut = p.find_last_of("/\\:");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

// Every line end leaves as CR LF; a CR LF already there stays one.
void appendWithCrLf(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return buffer;
}

std::string headerBlock() {
    const std::string stars(120, '*');
    return "\n" + stars + "\n" + "Timestamp\t\tFile\t\tFunction:Line\t\t\tMessage\n" + stars + "\n\n";
}

std::string traceLine(const char* file, const char* function, int line, const char* message) {
    const std::string name = extractFileName(file);
    const std::string place = std::string(function ? function : "") + ":" + std::to_string(line);
    const std::size_t placeLength = characters(place);
    const int placeTabs = placeLength <= 8 ? 4 : placeLength <= 16 ? 3 : placeLength <= 24 ? 2 : 1;
    std::string text = timeStamp() + "\t" + name + (characters(name) <= 8 ? "\t\t" : "\t") + place +
                       std::string(placeTabs, '\t') + (message ? message : "") + "\n";
    return text;
}

// The function's qualified name out of its signature: without the return type
// and the parameter list (the last balanced "(...)"), and whatever follows it.
std::string qualifiedName(const std::string& signature) {
    std::size_t open = std::string::npos;
    if (const auto close = signature.rfind(')'); close != std::string::npos) {
        int depth = 0;
        for (std::size_t i = close + 1; i-- > 0;) {
            if (signature[i] == ')') ++depth;
            if (signature[i] == '(' && --depth == 0) {
                open = i;
                break;
            }
        }
    }
    const std::string name = open == std::string::npos ? signature : signature.substr(0, open);
    // The return type ends at the last blank outside <...> and (...), but the blank
    // of a conversion operator ("operator int") belongs to the name.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<' || name[i] == '(') ++depth;
        else if (name[i] == '>' || name[i] == ')') --depth;
        else if (name[i] == ' ' && depth == 0 && !(i >= 8 && name.compare(i - 8, 8, "operator") == 0)) start = i + 1;
    }
    return name.substr(start);
}

// The parts of a qualified name between its "::" outside <...> and (...).
std::vector<std::string> qualifiers(const std::string& name) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        // An operator's name may hold "::" of its own ("operator std::string").
        const bool inOperator = parts.back().compare(0, 8, "operator") == 0;
        if (depth == 0 && !inOperator && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            parts.emplace_back();
            ++i;
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The compiler names classes and namespaces alike; the system's namespaces are
// written in capitals (KELMO, MODBUS) or begin with a small letter (platform,
// sim), its classes begin with a capital and go on in small letters (DwlOrb,
// TModbusMaster, XMLNode). Only a class has template arguments.
bool isClassName(const std::string& part) {
    if (part.find('<') != std::string::npos) return true;
    if (part.empty() || part.front() < 'A' || part.front() > 'Z') return false; // also "{anonymous}"
    return part.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

// A log path taken by something else than a file (a FIFO would hold every
// caller until a reader came) is told once, on standard error.
void tellLogRefused(const std::string& path, const std::error_code& error) {
    static bool told = false;
    if (told || error.category() != platform::notRegularFileCategory()) return;
    told = true;
    std::fprintf(stderr, "%s is not written: %s\n", path.c_str(), error.message().c_str());
}

} // namespace

void log(const char* file, const char* function, int line, const char* message) {
    try {
        std::lock_guard guard(logLock);
        std::string text;
        const bool first = !logHeaderWritten;
        if (first) {
            logHeaderWritten = true;
            if (beepHook) beepHook();
            text += headerBlock();
        }
        text += traceLine(file, function, line, message);
        std::string out;
        out.reserve(text.size() + 16);
        appendWithCrLf(out, text);

        const std::string path = overridePath.empty() ? executableLogPath() : overridePath;
        std::error_code error;
        const int fd = platform::openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, error);
        if (fd < 0) {
            tellLogRefused(path, error);
            return;
        }
        for (std::size_t written = 0; written < out.size();) {
            const ssize_t n = ::write(fd, out.data() + written, out.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    } catch (...) {
        // The trace log never stops its caller.
    }
}

std::string functionLabel(const char* prettyFunction) {
    std::string text = prettyFunction ? prettyFunction : "";
    if (const auto with = text.find(" [with "); with != std::string::npos) text.erase(with);
    // A lambda is named for the function it is written in.
    if (const auto lambda = text.find("::<lambda"); lambda != std::string::npos) {
        text.erase(lambda);
        if (text.find('(') == std::string::npos) return "<lambda>"; // written outside any function
    }
    const std::string name = qualifiedName(text);
    const std::vector<std::string> parts = qualifiers(name);
    if (parts.size() >= 2 && isClassName(parts[parts.size() - 2])) return parts[parts.size() - 2] + "::" + parts.back();
    return parts.empty() ? name : parts.back();
}

void setLogFile(const std::string& path) {
    std::lock_guard guard(logLock);
    overridePath = path;
}

void resetLogHeader() {
    std::lock_guard guard(logLock);
    logHeaderWritten = false;
}

void setLogBeep(std::function<void()> beep) {
    std::lock_guard guard(logLock);
    beepHook = std::move(beep);
}

} // namespace KELMO
