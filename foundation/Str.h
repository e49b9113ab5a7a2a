#pragma once

#include "Bytes.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace KELMO {

// The class library's UTF-16 strings.
using UnicodeString = std::u16string;
using WideString = std::u16string;

// The system's text: a byte string holding text in the ANSI code page (UTF-8
// here). Ordered and compared byte by byte as unsigned values.
class Str : public std::string {
public:
    Str() = default;
    Str(const Str&) = default;
    Str(Str&&) noexcept = default;
    Str(const std::string& s) : std::string(s) {}
    Str(std::string&& s) noexcept : std::string(std::move(s)) {}
    // Up to the first zero byte; a null pointer is the empty text.
    Str(const char* text);
    // Exactly count bytes; a null pointer is the empty text whatever the count.
    Str(const char* bytes, std::size_t count);
    Str(char byte, std::size_t count);
    Str(bool value);
    Str(int value);
    Str(unsigned value);
    Str(const UnicodeString& text);
    // Without this, any other pointer would silently become Str(bool).
    template <typename T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    Str(T*) = delete;

    UnicodeString toUnicodeString() const;
    std::string toAnsiString() const { return *this; }
    WideString toWideString() const { return toUnicodeString(); }

    using std::string::operator=;
    Str& operator=(const Str&) = default;
    Str& operator=(Str&&) noexcept = default;
    Str& operator=(const char* text);
    Str& operator=(const std::string& s);
    Str& operator=(const UnicodeString& text);
    Str& operator=(bool value);
    Str& operator=(int value);

    using std::string::operator+=;
    Str& operator+=(const char* text);
    Str& operator+=(const Str& text);
    Str& operator+=(const UnicodeString& text);
    Str& operator+=(char byte);
    Str& operator+=(int value);
    Str& operator+=(unsigned value);
    Str& operator+=(unsigned short value);

    using std::string::append;
    // At most count bytes of text from pos; a pos at or past its end appends nothing.
    Str& append(const Str& text, std::size_t pos, std::size_t count);
    // A null pointer or a count of 0 appends nothing; the bytes may lie inside this text.
    Str& append(const char* bytes, std::size_t count);

    // Text utilities.
    Str& setHex(unsigned value, unsigned width);
    bool isHex() const;
    int hexToInt() const;
    int toInt() const;
    Str trimLeft() const;
    Str trimRight() const;
    Str trim() const;
    Str toLower() const;
    Str& makeLower();
    Str& replaceAll(const char* search, const char* replacement);
    Str& setHexDump(bVect::const_iterator first, bVect::const_iterator last);
    Str& hexDump(const bVect& bytes);
    bool readFile(const Str& fileName);
    bool writeFile(const Str& fileName) const;
};

Str operator+(Str left, const char* right);
Str operator+(Str left, const Str& right);
Str operator+(Str left, const UnicodeString& right);
Str operator+(Str left, char right);
Str operator+(Str left, int right);
Str operator+(Str left, unsigned right);
Str operator+(const char* left, const Str& right);

} // namespace KELMO
