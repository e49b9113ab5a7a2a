// Text utilities of Str: numbers, hexadecimal, trimming, case, replacing, files.
// All of it is our own ASCII code, independent of the C locale.
#include "Str.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace KELMO {
namespace {

constexpr char trimSet[] = " \t\f\v\n\r";
constexpr char hexDigits[] = "0123456789ABCDEF";

bool inTrimSet(char c) { return c != '\0' && std::strchr(trimSet, c) != nullptr; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

Str& Str::setHex(unsigned value, unsigned width) {
    clear();
    do {
        insert(begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0 && size() < width);
    if (size() < width) insert(0, width - size(), '0');
    return *this;
}

bool Str::isHex() const { return size() > 1 && (*this)[0] == '0' && ((*this)[1] == 'x' || (*this)[1] == 'X'); }

int Str::hexToInt() const {
    std::uint32_t value = 0;
    for (std::size_t i = isHex() ? 2 : 0; i < size(); ++i) {
        const int digit = hexValue((*this)[i]);
        if (digit < 0) break; // also ends at a zero byte
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(value);
}

// Decimal as the C library's atol reads it, but always in 32 bits with wrap-around.
int Str::toInt() const {
    if (isHex()) return hexToInt();
    std::size_t i = 0;
    while (i < size() && isAsciiSpace((*this)[i])) ++i;
    bool negative = false;
    if (i < size() && ((*this)[i] == '+' || (*this)[i] == '-')) negative = (*this)[i++] == '-';
    std::uint32_t value = 0;
    for (; i < size() && (*this)[i] >= '0' && (*this)[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>((*this)[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

Str Str::trimLeft() const {
    std::size_t first = 0;
    while (first < size() && inTrimSet((*this)[first])) ++first;
    return Str(substr(first));
}

Str Str::trimRight() const {
    std::size_t end = size();
    while (end > 0 && inTrimSet((*this)[end - 1])) --end;
    return Str(substr(0, end));
}

Str Str::trim() const { return trimRight().trimLeft(); }

Str Str::toLower() const {
    Str lower(*this);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

Str& Str::makeLower() { return *this = toLower(); }

// Repeats until no occurrence is left, so that occurrences formed by a
// replacement are replaced too. That ends only while each replacement shortens
// the text (every caller deletes); a replacement as long as the search text or
// longer could grow the text for ever, so it gets a single pass instead. An empty
// search text changes nothing.
Str& Str::replaceAll(const char* search, const char* replacement) {
    const std::string what = search ? search : "";
    const std::string with = replacement ? replacement : "";
    if (what.empty()) return *this;

    if (with.size() >= what.size()) {
        for (std::size_t pos = find(what); pos != npos; pos = find(what, pos + with.size()))
            std::string::replace(pos, what.size(), with);
        return *this;
    }
    // Each search restarts from the beginning; nothing before pos - (what.size() - 1)
    // can have changed, so the search can begin there.
    std::size_t pos = find(what);
    while (pos != npos) {
        std::string::replace(pos, what.size(), with);
        const std::size_t from = pos >= what.size() - 1 ? pos - (what.size() - 1) : 0;
        pos = find(what, from);
    }
    return *this;
}

Str& Str::setHexDump(bVect::const_iterator first, bVect::const_iterator last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    std::string dump;
    dump.reserve(n * 6);
    std::size_t i = 0;
    for (auto it = first; it != last; ++it) {
        ++i;
        dump += "0x";
        dump += hexDigits[*it >> 4];
        dump += hexDigits[*it & 0xF];
        dump += ',';
        if (i < n) dump += (i % 10 == 0) ? '\n' : ' ';
    }
    std::string::assign(dump);
    return *this;
}

Str& Str::hexDump(const bVect& bytes) { return setHexDump(bytes.begin(), bytes.end()); }

bool Str::readFile(const Str& fileName) {
    // A folder opens for reading here, but reports a bogus size and yields no bytes.
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::path(static_cast<const std::string&>(fileName)), ignored))
        return false;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            std::string content(static_cast<std::size_t>(size), '\0');
            const std::size_t got = content.empty() ? 0 : std::fread(content.data(), 1, content.size(), file);
            if (got == content.size() && !std::ferror(file)) {
                std::string::append(content);
                ok = true;
            }
        }
    }
    std::fclose(file);
    return ok;
}

bool Str::writeFile(const Str& fileName) const {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    const std::size_t written = empty() ? 0 : std::fwrite(data(), 1, size(), file);
    const bool ok = written == size() && !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

} // namespace KELMO
