/*
 * Exercises the text operations that format, parse, trim, replace and dump, and the reading and
 * writing of whole files. Cases sit in tables of input and expected result, and replaceAll() is
 * also compared with a plain reference loop on generated words. File tests work in a temporary
 * folder and also check that a failed read leaves the text as it was.
 */
#include "foundation/Str.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <sys/stat.h>

using KELMO::Str;

TEST(StrText, SetHex) {
    struct Case {
        unsigned value, width;
        const char* expected;
    };
    // The width is the number of digits kept from the low end, padded with zeros: 0x12345 at width
    // 4 gives "2345". Width 0 still gives one digit.
    const Case cases[] = {{0, 0, "0"},         {0, 4, "0000"},       {0x1F, 4, "001F"},
                          {0xABC, 2, "BC"},    {0x89ABCDEF, 0, "F"}, {0x89ABCDEF, 10, "0089ABCDEF"},
                          {0x12345, 4, "2345"}};
    for (const auto& c : cases) {
        Str s("previous");
        EXPECT_EQ(s.setHex(c.value, c.width), c.expected) << c.value << "/" << c.width;
    }
}

TEST(StrText, NumberReaders) {
    struct Case {
        const char* text;
        int hex, toInt;
    };
    // hexToInt() keeps the low 32 bits, so the digits 2147483648 read as hex give 0x47483648. It
    // accepts digits without a prefix but neither leading blanks nor a sign. toInt() switches to
    // hex only for a leading "0x", and 2147483648 wraps to INT_MIN.
    const Case cases[] = {
        {"0x1G", 1, 1},          {"ff", 255, 0},         {"0x", 0, 0},
        {"0xFFFFFFFF", -1, -1},  {"0x100000000", 0, 0},  {"  42", 0, 42},
        {"-7", 0, -7},           {"12ab", 0x12AB, 12},   {"", 0, 0},
        {"2147483648", 0x47483648, INT_MIN},             {"+5", 0, 5},
        {"1f", 0x1F, 1},         {"\t\n-0x5", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(c.text).hexToInt(), c.hex) << c.text;
        EXPECT_EQ(Str(c.text).toInt(), c.toInt) << c.text;
    }
    EXPECT_FALSE(Str("").isHex());
    EXPECT_FALSE(Str("0").isHex());
    EXPECT_FALSE(Str("x0").isHex());
    // The prefix alone decides, in either case of the letter; no digit has to follow.
    EXPECT_TRUE(Str("0x").isHex());
    EXPECT_TRUE(Str("0X1").isHex());
    // Reading stops at a zero byte.
    EXPECT_EQ(Str(std::string("0x1\0" "2", 5)).hexToInt(), 1);
}

TEST(StrText, TrimmingTouchesOnlyTheTrimSet) {
    EXPECT_EQ(Str(" \t\r\n ").trim(), "");
    EXPECT_EQ(Str("a b").trim(), "a b");
    EXPECT_EQ(Str("\f\v x y \r\n").trim(), "x y");
    // Neither 0xA0 nor a zero byte counts as blank, so bytes of a multi-byte character are not cut
    // off.
    EXPECT_EQ(Str("\xA0x").trim(), "\xA0x");
    EXPECT_EQ(Str(std::string("\0x", 2)).trim().size(), 2u);
    EXPECT_EQ(Str("  a  ").trimLeft(), "a  ");
    EXPECT_EQ(Str("  a  ").trimRight(), "  a");
}

TEST(StrText, LowerCaseIsAsciiOnly) {
    // Split because B and C are hex digits and would otherwise extend the escape.
    EXPECT_EQ(Str("\xC0" "BC").toLower(), "\xC0" "bc");
    Str s("MiXeD");
    s.makeLower();
    EXPECT_EQ(s, "mixed");
}

TEST(StrText, ReplaceAll) {
    struct Case {
        const char *text, *search, *with, *expected;
    };
    // The search restarts from the beginning after a replacement: "aabcbcx" becomes "abcx" and
    // then "x". In "aaab" each "a" that moves to the right doubles the run of "b", from 1 to 2, 4
    // and 8.
    const Case cases[] = {
        {"\"a\" \"b\"", "\"", "", "a b"},
        {"aabb", "ab", "", ""},
        {"nothing", "zz", "", "nothing"},
        {"program\r\n>ok>", ">", "", "program\r\nok"},
        {"abc", "", "x", "abc"},  // empty search: unchanged
        {"aXa", "a", "aa", "aaXaa"}, // replacement holds the search text: one pass
        {"xaaay", "aa", "a", "xay"},
        {"ababa", "aba", "", "ba"},     // the first occurrence goes, not the last
        {"aabcbcx", "abc", "", "x"},    // a deletion exposes one that began before it
        {"aab", "ab", "ba", "baa"},     // as long as the search text: still from the beginning
        {"aaab", "ab", "bba", "bbbbbbbbaaa"}, // longer, and the loop ends
        // Repeating from the beginning would grow this text for ever: one pass instead.
        {"aab", "ab", "bbaa", "abbaa"},
    };
    for (const auto& c : cases) {
        Str s(c.text);
        EXPECT_EQ(s.replaceAll(c.search, c.with), c.expected) << c.text << " / " << c.search << " / " << c.with;
    }
}

// The plain loop: replace the first occurrence, search again from the beginning.
TEST(StrText, ReplaceAllGivesWhatRestartingFromTheBeginningGives) {
    std::mt19937 random(7);
    auto word = [&](std::size_t maxLength) {
        std::string w(random() % (maxLength + 1), 'a');
        // Three letters and search words of at most three make matches frequent, also ones that
        // arise only from an earlier replacement.
        for (char& c : w) c = static_cast<char>('a' + random() % 3);
        return w;
    };
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = word(24), what = word(3), with = word(3);
        // These pairs follow other rules: an empty search changes nothing, and a replacement that
        // holds the search text gets one pass, where this loop would not end.
        if (what.empty() || with.find(what) != std::string::npos) continue;
        std::string expected = text;
        int steps = 0;
        for (std::size_t pos; steps < 10000 && (pos = expected.find(what)) != std::string::npos; ++steps)
            expected.replace(pos, what.size(), with);
        if (steps == 10000) continue; // may never end
        Str s(text);
        EXPECT_EQ(s.replaceAll(what.c_str(), with.c_str()), expected) << text << " / " << what << " / " << with;
        ++compared;
    }
    // Guards against the skips above leaving too few comparisons for the test to mean anything.
    EXPECT_GT(compared, 1000);
}

TEST(StrText, HexDump) {
    Str s("old");
    EXPECT_EQ(s.hexDump(bVect{10}), "0x0A,");
    bVect ten(10, 0xAB);
    // Each byte takes six characters, "0xAB, ", and the last one drops its space: 10 * 6 - 1 = 59.
    EXPECT_EQ(s.hexDump(ten).size(), 59u);
    EXPECT_EQ(s.find('\n'), std::string::npos);
    bVect eleven(11, 1);
    s.hexDump(eleven);
    EXPECT_EQ(s.size(), 65u);
    // The tenth byte starts at 9 * 6 = 54, and a line feed takes the place of its space once an
    // eleventh byte follows.
    EXPECT_EQ(s.substr(54, 6), "0x01,\n");
    EXPECT_EQ(s.hexDump(bVect{}), "");
    EXPECT_EQ(s.hexDump(bVect{1, 0xFE}), "0x01, 0xFE,");
}

TEST(StrText, WholeFiles) {
    testing_support::TempDir dir;
    Str text("kept");
    EXPECT_FALSE(text.readFile(dir.file("missing")));
    EXPECT_EQ(text, "kept");

    const Str content(std::string("a\0\r\nb", 5));
    EXPECT_TRUE(content.writeFile(dir.file("f.bin")));
    EXPECT_TRUE(text.readFile(dir.file("f.bin")));
    // A read appends to the text already there and keeps the zero byte and the line break as they
    // are.
    EXPECT_EQ(text, Str("kept") + content);

    EXPECT_TRUE(Str("").writeFile(dir.file("empty")));
    Str empty;
    EXPECT_TRUE(empty.readFile(dir.file("empty")));
    EXPECT_EQ(empty, "");

    // Two bytes over a file of five: anything left of the old content would show in the next read.
    EXPECT_TRUE(Str("xy").writeFile(dir.file("f.bin")));
    Str shorter;
    shorter.readFile(dir.file("f.bin"));
    EXPECT_EQ(shorter, "xy");
    EXPECT_FALSE(Str("x").writeFile(dir.file("no/such/folder")));
}

TEST(StrText, ReadingAnythingButARegularFileFailsAndKeepsTheText) {
    // A folder opens for reading here, and its "size" can be huge; a FIFO would
    // wait for a writer and /dev/zero never end: none of them is read.
    testing_support::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    for (const std::string& path : {dir.path().string(), dir.file("fifo"), dir.file("zero")}) {
        Str text("kept");
        EXPECT_FALSE(text.readFile(path)) << path;
        EXPECT_EQ(text, "kept");
    }
}
