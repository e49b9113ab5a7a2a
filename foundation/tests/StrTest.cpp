/*
 * Pins how the text class builds, joins, converts and orders byte strings, with attention to the
 * overloads that C++ conversions could pick wrongly. Null pointers, embedded zero bytes and
 * appends from the text's own buffer are covered too. The static assertions make a wrong
 * conversion fail at compile time.
 */
#include "foundation/Str.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>
#include <type_traits>

using KELMO::Str;

TEST(Str, NullPointersAreTheEmptyText) {
    const char* none = nullptr;
    EXPECT_EQ(Str(none), "");
    EXPECT_EQ(Str(none, 5), "");
    Str s("abc");
    s = none;
    EXPECT_EQ(s, "");
    s = "x";
    s += none;
    EXPECT_EQ(s, "x");
    EXPECT_EQ(none + Str("right"), "right");
    EXPECT_EQ(Str("left") + none, "left");
}

TEST(Str, ByteRangesKeepZeroBytes) {
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ(Str(bytes, 3).size(), 3u);
    // Without a length the text ends at the first zero byte, so only "a" is taken.
    EXPECT_EQ(Str(bytes).size(), 1u);
    EXPECT_EQ(Str(bytes, 3).toUnicodeString().size(), 3u);
    Str s("x");
    s += '\0';
    EXPECT_EQ(s.size(), 2u);
}

TEST(Str, NumbersAndTruthValues) {
    EXPECT_EQ(Str(INT_MIN), "-2147483648");
    EXPECT_EQ(Str(UINT_MAX), "4294967295");
    EXPECT_EQ(Str(true), "1");
    EXPECT_EQ(Str(false), "0");
    Str s("n=");
    s += static_cast<unsigned short>(65535);
    EXPECT_EQ(s, "n=65535");
    s = 42;
    EXPECT_EQ(s, "42");
    s = false;
    EXPECT_EQ(s, "0");
    // Integers are joined as decimal digits, a char as the character itself.
    EXPECT_EQ(Str("a") + 7 + " " + 8u + 'c', "a7 8c");
}

TEST(Str, AppendingToItselfDoublesAndJoiningKeepsOperands) {
    Str a("ab");
    a += a;
    EXPECT_EQ(a, "abab");
    const Str left("l"), right("r");
    EXPECT_EQ(left + right, "lr");
    EXPECT_EQ(left, "l");
    EXPECT_EQ(right, "r");
}

TEST(Str, RepeatedByteAndPartialAppend) {
    EXPECT_EQ(Str('x', 0), "");
    EXPECT_EQ(Str('x', 3), "xxx");
    EXPECT_THROW(Str('x', std::string::npos), std::length_error);
    Str s("s");
    // A start at or past the end appends nothing; std::string would throw for position 10.
    s.append(Str("abc"), 3, 1);
    s.append(Str("abc"), 10, 1);
    EXPECT_EQ(s, "s");
    s.append(Str("abc"), 1, 1);
    EXPECT_EQ(s, "sb");
    // The source lies inside the buffer being extended, so it must survive a reallocation.
    s.append(s.c_str(), 2);
    EXPECT_EQ(s, "sbsb");
}

TEST(Str, ConvertsThroughTheAnsiCodePage) {
    const KELMO::UnicodeString text = u"Gr\u00FC\u00DFe";
    const Str narrow(text);
    // The literal is split because a hex escape would otherwise take the following "e" as another
    // digit.
    EXPECT_EQ(narrow, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(narrow.toUnicodeString(), text);
    EXPECT_EQ(Str("a") + KELMO::UnicodeString(u"\u00E9"), "a\xC3\xA9");
}

TEST(Str, OrdersByUnsignedBytes) {
    const std::set<Str> texts{Str("b"), Str("ab"), Str("a"), Str("B"), Str("\xC3\xA9")};
    // 0xC3 sorts last, although it would be negative as a signed char.
    const std::vector<Str> expected{Str("B"), Str("a"), Str("ab"), Str("b"), Str("\xC3\xA9")};
    EXPECT_EQ(std::vector<Str>(texts.begin(), texts.end()), expected);
}

// Other pointers must not turn into "1" through the truth-value constructor.
static_assert(std::is_constructible_v<Str, const char*>);
// Pointers convert to bool implicitly, so these overloads have to be ruled out explicitly.
static_assert(!std::is_constructible_v<Str, const unsigned char*>);
static_assert(!std::is_constructible_v<Str, int*>);
static_assert(!std::is_convertible_v<const bVect*, Str>);

TEST(Str, StandardOverloadsStayAvailable) {
    Str s;
    s = 'q'; // the standard character assignment, not a number
    EXPECT_EQ(s, "q");
    s += std::string("r");
    EXPECT_EQ(s, "qr");
}

TEST(Bytes, AppendsNest) {
    bVect a{1}, b{2, 3}, c{4};
    // The inner call returns a itself, not a copy; otherwise c would be appended to a temporary.
    KELMO::appendBytes(KELMO::appendBytes(a, b), c);
    EXPECT_EQ(a, (bVect{1, 2, 3, 4}));
    KELMO::appendBytes(c, c);
    EXPECT_EQ(c, (bVect{4, 4}));
}
