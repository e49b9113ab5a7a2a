/*
 * Builds byte strings from C strings, numbers and UTF-16 text. Most assignments and appends of
 * other types first make a temporary Str, so the constructors hold the conversion rules, and the
 * appends then meet in the range append.
 */
#include "Str.h"

#include "platform/CodePage.h"

#include <cstdio>
#include <cstring>

namespace KELMO {
namespace {

std::string decimal(int value) {
    // A 32-bit int needs at most 12 bytes here: -2147483648 has 11 characters, plus the closing
    // zero.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

std::string decimal(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return buffer;
}

} // namespace

Str::Str(const char* text) : std::string(text ? text : "") {}

Str::Str(const char* bytes, std::size_t count) {
    if (bytes) std::string::assign(bytes, count);
}

Str::Str(char byte, std::size_t count) : std::string(count, byte) {}

Str::Str(bool value) : std::string(value ? "1" : "0") {}

Str::Str(int value) : std::string(decimal(value)) {}

Str::Str(unsigned value) : std::string(decimal(value)) {}

Str::Str(const UnicodeString& text) : std::string(platform::encodeAnsi(text)) {}

UnicodeString Str::toUnicodeString() const { return platform::decodeAnsi(*this); }

Str& Str::operator=(const char* text) {
    std::string::assign(text ? text : "");
    return *this;
}

Str& Str::operator=(const std::string& s) {
    std::string::assign(s);
    return *this;
}

Str& Str::operator=(const UnicodeString& text) { return *this = Str(text); }

// The explicit Str selects the move assignment; assigning the bare value would call this operator
// again without end.
Str& Str::operator=(bool value) { return *this = Str(value); }

Str& Str::operator=(int value) { return *this = Str(value); }

// A null pointer becomes an empty Str first and so appends nothing.
Str& Str::operator+=(const char* text) { return append(Str(text), 0, npos); }

Str& Str::operator+=(const Str& text) { return append(Str(text), 0, npos); }

Str& Str::operator+=(const UnicodeString& text) { return append(Str(text), 0, npos); }

Str& Str::operator+=(char byte) {
    push_back(byte);
    return *this;
}

Str& Str::operator+=(int value) { return append(Str(value), 0, npos); }

Str& Str::operator+=(unsigned value) { return append(Str(value), 0, npos); }

Str& Str::operator+=(unsigned short value) { return append(Str(static_cast<int>(value)), 0, npos); }

Str& Str::append(const Str& text, std::size_t pos, std::size_t count) {
    // std::string::append throws when pos lies past the end of text, so the test comes first. With
    // "abc", pos 2 and npos, "c" is appended.
    if (pos < text.size()) std::string::append(text, pos, count);
    return *this;
}

Str& Str::append(const char* bytes, std::size_t count) {
    if (bytes && count > 0) std::string::append(bytes, count);
    return *this;
}

// In these operators left is a copy of its own, so appending to it leaves the caller's string
// unchanged.
Str operator+(Str left, const char* right) { return left += right; }
Str operator+(Str left, const Str& right) { return left += right; }
Str operator+(Str left, const UnicodeString& right) { return left += right; }
Str operator+(Str left, char right) { return left += right; }
Str operator+(Str left, int right) { return left += right; }
Str operator+(Str left, unsigned right) { return left += right; }

// The Str constructor turns a null left into empty text.
Str operator+(const char* left, const Str& right) {
    Str result(left);
    result += right;
    return result;
}

} // namespace KELMO
