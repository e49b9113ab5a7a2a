#include "TraceLog.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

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
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (!f) return;
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    } catch (...) {
        // The trace log never stops its caller.
    }
}

std::string functionLabel(const char* prettyFunction) {
    std::string text = prettyFunction ? prettyFunction : "";
    if (const auto with = text.find(" [with "); with != std::string::npos) text.erase(with);
    // The parameter list is the last balanced (...) group.
    std::size_t open = std::string::npos;
    if (const auto close = text.rfind(')'); close != std::string::npos) {
        int depth = 0;
        for (std::size_t i = close + 1; i-- > 0;) {
            if (text[i] == ')') ++depth;
            if (text[i] == '(' && --depth == 0) {
                open = i;
                break;
            }
        }
    }
    std::string name = open == std::string::npos ? text : text.substr(0, open);
    // Drop the return type: the name starts after the last blank outside <...>.
    int angle = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++angle;
        else if (name[i] == '>') --angle;
        else if (name[i] == ' ' && angle == 0) start = i + 1;
    }
    name = name.substr(start);
    // Keep class and member: the last two components.
    std::size_t cut = std::string::npos;
    int seen = 0;
    angle = 0;
    for (std::size_t i = name.size(); i-- > 1;) {
        if (name[i] == '>') ++angle;
        else if (name[i] == '<') --angle;
        else if (angle == 0 && name[i] == ':' && name[i - 1] == ':' && ++seen == 2) {
            cut = i + 1;
            break;
        }
    }
    return cut == std::string::npos ? name : name.substr(cut);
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
