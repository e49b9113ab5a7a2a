#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ANSI code page of this system is UTF-8. Both conversions cover the whole
// length, zero bytes included, and never fail: invalid input becomes U+FFFD.
std::u16string decodeAnsi(std::string_view bytes);
std::string encodeAnsi(std::u16string_view text);

} // namespace platform
