/*
 * Converts between UTF-8 bytes and UTF-16 text in both directions. Each direction walks its input
 * once, assembles a code point from one or more units, checks it and hands it to an append helper
 * for the other encoding. Malformed input yields U+FFFD and the walk goes on, so neither direction
 * reports an error. The helpers do not validate; the loops must keep lone surrogates and values
 * above 0x10FFFF away from them.
 */
#include "CodePage.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For example, U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // For example, U+20AC becomes E2 82 AC: the top 4 bits, then 6 and 6.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

} // namespace

// Each maximal invalid subsequence becomes one U+FFFD (the Unicode recommended practice).
std::u16string decodeAnsi(std::string_view bytes) {
    std::u16string out;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes, four bytes
    // giving two.
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // A smaller second byte would be an overlong form of a value below 0x800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            // Below 0x90 the value would fit in three bytes; after F4, above 0x8F it would pass
            // 0x10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // A stray continuation byte or a byte that cannot start a sequence is replaced on its
            // own.
            out.push_back(static_cast<char16_t>(replacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        // On failure j stays at the offending byte, which is then read as a new lead: E2 82 41
        // gives one U+FFFD and then "A".
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const std::uint8_t b = static_cast<std::uint8_t>(bytes[j]);
            const bool inRange = k == 1 ? (b >= low && b <= high) : isContinuation(b);
            if (!inRange) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            appendUtf16(out, cp);
            i = j;
        } else {
            out.push_back(static_cast<char16_t>(replacement));
            i = j; // skip the valid prefix of the broken sequence, not the offending byte
        }
    }
    return out;
}

std::string encodeAnsi(std::u16string_view text) {
    std::string out;
    // Just a first guess: one unit can need three bytes, and the string then grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // The reverse of the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                appendUtf8(out, cp);
                // The low half is used up as well; without this it would be read again as a lone
                // surrogate.
                ++i;
            } else {
                // Only the high half is replaced; the unit after it is converted in its own right.
                appendUtf8(out, replacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

} // namespace platform
