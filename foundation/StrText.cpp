// Text utilities of Str: numbers, hexadecimal, trimming, case, replacing, files.
// All of it is our own ASCII code, independent of the C locale.
#include "Str.h"

#include "platform/RegularFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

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

namespace {

// Every occurrence replaced in one left-to-right pass, replacements not searched again.
std::string replacedOnce(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, from)) {
        out.append(text, from, pos - from);
        out += with;
        from = pos + what.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// What replacing the first occurrence, again and again from the beginning, leaves,
// built in one left-to-right pass. `out` never holds an occurrence, so the first
// occurrence of the whole text is the one that ends with the byte just appended;
// its replacement goes back in front of the unread rest, since its bytes may
// complete an occurrence that began in `out`. The matcher's state is kept per
// byte of `out`, so matching resumes where a removed occurrence began. Nothing
// when more than `budget` bytes would be appended: such a loop may never end.
std::optional<std::string> replacedUntilNoneLeft(const std::string& text, const std::string& what,
                                                 const std::string& with, std::size_t budget) {
    // fallback[k]: the longest proper border of the search text's first k + 1 bytes.
    std::vector<std::size_t> fallback(what.size(), 0);
    for (std::size_t k = 1, border = 0; k < what.size(); ++k) {
        while (border > 0 && what[k] != what[border]) border = fallback[border - 1];
        if (what[k] == what[border]) ++border;
        fallback[k] = border;
    }
    std::string out;
    std::vector<std::size_t> matched; // bytes of the search text matched after each byte of out
    std::string pending;              // replacement bytes still to read, the next one last
    std::size_t next = 0;
    for (std::size_t appended = 0; next < text.size() || !pending.empty(); ++appended) {
        if (appended == budget) return std::nullopt;
        char c;
        if (pending.empty()) {
            c = text[next++];
        } else {
            c = pending.back();
            pending.pop_back();
        }
        std::size_t state = matched.empty() ? 0 : matched.back();
        while (state > 0 && what[state] != c) state = fallback[state - 1];
        if (what[state] == c) ++state;
        out += c;
        matched.push_back(state);
        if (state == what.size()) {
            out.resize(out.size() - what.size());
            matched.resize(matched.size() - what.size());
            pending.append(with.rbegin(), with.rend());
        }
    }
    return out;
}

} // namespace

// Repeats until no occurrence is left, so that occurrences formed by a replacement
// are replaced too. A shorter replacement always comes to an end; a deletion (what
// every caller asks for) takes time linear in the text. A replacement that holds
// the search text would never end, so it gets a single pass; so does any other one
// that is not shorter once its loop has appended many times the text's length
// without ending (it may grow for ever). An empty search text changes nothing.
Str& Str::replaceAll(const char* search, const char* replacement) {
    const std::string what = search ? search : "";
    const std::string with = replacement ? replacement : "";
    if (what.empty()) return *this;
    std::optional<std::string> result;
    if (with.size() < what.size()) {
        result = replacedUntilNoneLeft(*this, what, with, std::string::npos);
    } else if (with.find(what) == std::string::npos) {
        constexpr std::size_t growthFactor = 64;
        result = replacedUntilNoneLeft(*this, what, with, growthFactor * (size() + growthFactor));
    }
    std::string::operator=(result ? std::move(*result) : replacedOnce(*this, what, with));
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
    // Only a regular file is read: a FIFO or a device in its place would never end the read.
    std::string content;
    std::error_code ignored;
    if (!platform::readRegularFile(fileName, content, ignored)) return false;
    std::string::append(content);
    return true;
}

bool Str::writeFile(const Str& fileName) const {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    const std::size_t written = empty() ? 0 : std::fwrite(data(), 1, size(), file);
    const bool ok = written == size() && !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

} // namespace KELMO
