/*
 * Converts text to integers, takes file paths apart and splits an elapsed time into fields. One
 * strict parser reads the numbers and throws on bad text; a wrapper turns that error into a
 * fallback. Both extension functions rest on the same search for the dot, so they agree on where
 * an extension starts.
 */
#include "ClassLibrary.h"

#include "platform/PlatformError.h"

#include <cstdint>
#include <limits>

namespace KELMO {

namespace {

// Letters up to "f" count whatever the base, so the caller must still compare the result with its
// own base; -1 marks a character that is no digit.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void notAnInteger(const KELMO::Str& text) {
    throw platform::PlatformError("'" + text + "' is not a valid integer value");
}

} // namespace

int StrToInt(const KELMO::Str& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" is refused.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Blank text, a lone sign or a bare prefix ends here, having no digits.
    if (i == text.size()) notAnInteger(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d < 0 || d >= base) notAnInteger(text);
        value = value * base + d;
        // Checked after each digit, so value is below 2^32 at every multiplication and cannot
        // overflow 64 bits, however long the text.
        if (value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) notAnInteger(text);
    }
    if (base == 10) {
        // The negative side reaches one further: "-2147483648" passes, "2147483648" throws.
        const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<int>::min()}
                                            : std::int64_t{std::numeric_limits<int>::max()};
        if (value > limit) notAnInteger(text);
        return static_cast<int>(negative ? -value : value);
    }
    // Hexadecimal fills all 32 bits, as the class library reads it.
    const auto bits = static_cast<std::uint32_t>(value);
    // Negating as unsigned wraps instead of overflowing; "$FFFFFFFF" and "-$1" both give -1.
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

int StrToIntDef(const KELMO::Str& text, int fallback) {
    try {
        return StrToInt(text);
    } catch (const platform::PlatformError&) {
        return fallback;
    }
}

namespace {

// Where the file name's extension starts: its last "." after the last "/"; npos when it has none.
std::size_t extensionStart(const KELMO::Str& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot inside a folder name does not count: "/x.d/file" has no extension.
    return dot != KELMO::Str::npos && (slash == KELMO::Str::npos || dot > slash) ? dot : KELMO::Str::npos;
}

} // namespace

KELMO::Str ChangeFileExt(const KELMO::Str& path, const KELMO::Str& ext) {
    const std::size_t dot = extensionStart(path);
    KELMO::Str result = dot != KELMO::Str::npos ? KELMO::Str(path.substr(0, dot)) : path;
    result += ext;
    return result;
}

KELMO::Str ExtractFileExt(const KELMO::Str& path) {
    const std::size_t dot = extensionStart(path);
    return dot != KELMO::Str::npos ? KELMO::Str(path.substr(dot)) : KELMO::Str();
}

KELMO::Str ExtractFileName(const KELMO::Str& path) {
    const std::size_t slash = path.rfind('/');
    return slash != KELMO::Str::npos ? KELMO::Str(path.substr(slash + 1)) : path;
}

KELMO::Str IncludeTrailingPathDelimiter(const KELMO::Str& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

ElapsedFields decodeElapsed(std::int64_t elapsedMs) {
    if (elapsedMs < 0) elapsedMs = 0;
    const std::int64_t seconds = elapsedMs / 1000;
    // 3725000 ms is 3725 s, giving 2 minutes and 5 seconds.
    return {static_cast<int>((seconds / 60) % 60), static_cast<int>(seconds % 60)};
}

} // namespace KELMO
