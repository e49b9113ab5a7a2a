/*
 * Checks both colour look-ups with tables of cases over three shared lists: empty, one entry and
 * nine entries. Each case names itself in what, which is printed when its expectation fails.
 * Misses expect 0 throughout.
 */
#include "app/core/ColorZavi.h"

#include <gtest/gtest.h>

namespace {

const ZaviColorList none;
const ZaviColorList one = {{"Teal", 7, 0x808000}};
// Sorted by index, as the binary search needs, with gaps for the misses. Red and red differ only
// in case, at 5 and 20, so the name search must show which one it takes.
const ZaviColorList colours = {
    {"Black", 0, 0x000000}, {"Maroon", 1, 0x000080}, {"Green", 2, 0x008000},
    {"Red", 5, 0x0000FF},   {"Lime", 9, 0x00FF00},   {"Navy", 12, 0x800000},
    {"red", 20, 0x0000FE},  {"Grün", 31, 0x00C000},  {"White", 255, 0xFFFFFF},
};

struct IdxCase {
    const char* what;
    // A reference, so the list must outlive the case; the lists above do.
    const ZaviColorList& list;
    int idx;
    TColor color;
};

struct NameCase {
    const char* what;
    const ZaviColorList& list;
    const char* name;
    int idx;
};

} // namespace

TEST(ColorZavi, ColorByIdxFindsTheEntryWithTheIndexOrGivesZero) {
    const IdxCase cases[] = {
        {"empty list", none, 0, 0},          {"only entry", one, 7, 0x808000},
        {"below the only entry", one, 6, 0}, {"above the only entry", one, 8, 0},
        {"first", colours, 0, 0x000000},     {"second", colours, 1, 0x000080},
        {"middle", colours, 9, 0x00FF00},    {"next to last", colours, 31, 0x00C000},
        {"last", colours, 255, 0xFFFFFF},    {"below all", colours, -1, 0},
        {"between two", colours, 6, 0},      {"above all", colours, 256, 0},
    };
    // For index 6 the search visits positions 4, 1, 2 and 3 (indexes 9, 1, 2 and 5), ends with low
    // 4 above high 3 and gives 0.
    for (const IdxCase& c : cases)
        EXPECT_EQ(colorByIdx(c.list, c.idx), c.color) << c.what;
    // Every entry is reached, whichever way the halving goes.
    for (const ZaviColorEntry& entry : colours)
        EXPECT_EQ(colorByIdx(colours, entry.idx), entry.color) << entry.name;
}

TEST(ColorZavi, IdxByNameTakesTheFirstNameEqualIgnoringAsciiCase) {
    const NameCase cases[] = {
        {"empty list", none, "Red", 0},
        {"empty name in an empty list", none, "", 0},
        {"only entry in capitals", one, "TEAL", 7},
        {"same case", colours, "Navy", 12},
        {"other case", colours, "nAVY", 12},
        {"first of two names differing in case", colours, "RED", 5},
        {"exact spelling of the second", colours, "red", 5},
        {"non-ASCII letters as they are", colours, "Grün", 31},
        {"non-ASCII letter in the other case", colours, "GRÜN", 0},
        {"missing", colours, "Purple", 0},
        {"part of a name", colours, "Whit", 0},
        {"with a blank", colours, "White ", 0},
        {"empty name", colours, "", 0},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(idxByName(c.list, c.name), c.idx) << c.what;
}
