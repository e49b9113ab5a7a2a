/*
 * Checks the conversion between UTF-8 bytes and UTF-16 text, both ways, with malformed input
 * replaced instead of refused.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using platform::decodeAnsi;
using platform::encodeAnsi;

TEST(CodePage, DecodesWholeLengthIncludingZeroBytes) {
    // The explicit length keeps the zero byte and the b; without it the literal would end at the
    // a.
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(decodeAnsi(bytes), std::u16string(u"a\0b", 3));
    EXPECT_EQ(encodeAnsi(std::u16string(u"a\0b", 3)), bytes);
}

TEST(CodePage, RoundTripsEveryPlane) {
    const std::u16string text = u"A\u00E9\u20AC\U0001F600";
    // The characters take 1, 2, 3 and 4 bytes; the last is a surrogate pair in UTF-16.
    EXPECT_EQ(encodeAnsi(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(decodeAnsi(encodeAnsi(text)), text);
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\x80z", u"a\uFFFDz"},
        {"\xC3", u"\uFFFD"},                // truncated at the end
        {"\xE2\x82z", u"\uFFFDz"},          // truncated sequence counts once
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(decodeAnsi(c.bytes), c.expected) << c.bytes;
}

TEST(CodePage, LoneSurrogatesBecomeReplacementCharacters) {
    // EF BF BD is U+FFFD in UTF-8. The neighbouring letter must survive on either side.
    EXPECT_EQ(encodeAnsi(std::u16string{u'x', char16_t(0xD800)}), "x\xEF\xBF\xBD");
    EXPECT_EQ(encodeAnsi(std::u16string{char16_t(0xDC00), u'y'}), "\xEF\xBF\xBDy");
}
