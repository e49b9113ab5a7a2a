// The benches' command lines: a bench refuses what it cannot use with its usage
// text and a status of its own, before it measures anything, and never crashes.
#include "bench/BenchArguments.h"

#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Line = std::vector<std::string>;

// One bench program together with the command lines that only its own ranges rule out; the
// refusals common to the benches stand in the first test.
struct Bench {
    const char* program;
    const char* usage;      // its usage line
    std::vector<Line> past; // arguments past its ranges
};

// Where a line has two numbers, the leading 1 is a valid size, so the refusal must come from the
// second. For mode 0, 15873, 299 and 4000001 lie one outside the limits 15872, 300 and 4000000
// used in the second test.
const Bench benches[] = {
    {MODE0_BENCH,
     "usage: mode0_download_bench [image KiB] [baud]\n",
     {{"15873"}, {"1", "299"}, {"1", "4000001"}}},
    {MODE1_BENCH, "usage: mode1_download_bench [image KiB] [baud]\n", {{"16321"}, {"1", "299"}}},
    {MODE2_BENCH, "usage: mode2_download_bench [image KiB]\n", {{"16385"}}},
    {FOUNDATION_BENCH, "usage: foundation_bench [scale]\n", {{"11"}}},
};

TEST(BenchArguments, WhatABenchCannotUseIsRefusedWithItsUsage) {
    // Signs, blanks, suffixes and empty words are refused as well as words, so the whole argument
    // must be digits. The twenty nines exceed 64 bits, and three numbers are more than any usage
    // line names.
    const std::vector<Line> refused{
        {"-5"},          {"abc"},        {"--help"}, {"-h"}, {"0"},
        {"5k"},          {"+5"},         {" 5"},     {""},   {"99999999999999999999"},
        {"1", "--help"}, {"1", "2", "3"}};
    for (const Bench& bench : benches) {
        std::vector<Line> lines = refused;
        lines.insert(lines.end(), bench.past.begin(), bench.past.end());
        for (const Line& line : lines) {
            std::string shown = bench.program;
            for (const std::string& word : line)
                shown += " \"" + word + "\"";
            SCOPED_TRACE(shown);
            testing_support::TempDir folder;
            Line argv{bench.program};
            argv.insert(argv.end(), line.begin(), line.end());
            testing_support::ChildProcess run(argv, folder.path());
            EXPECT_EQ(run.finish(), bench::usageStatus);
            // Empty standard output shows that nothing was measured or reported before the
            // refusal.
            EXPECT_EQ(run.out(), "");
            EXPECT_NE(run.err().find(bench.usage), std::string::npos) << run.err();
        }
    }
}

TEST(BenchArguments, LeftOutOnesTakeTheirDefaultsAndTheRangesEndsAreTaken) {
    const std::vector<bench::NumberArgument> wanted{{"image KiB", 256, 1, 15872},
                                                    {"baud", 115200, 300, 4000000}};
    const struct {
        std::vector<std::string> given;
        std::vector<long> values;
    } cases[] = {{{}, {256, 115200}},
                 {{"1"}, {1, 115200}},
                 {{"15872", "300"}, {15872, 300}},
                 {{"0007", "4000000"}, {7, 4000000}}};
    for (const auto& c : cases) {
        // The first text takes the place of the program name. The list must be complete before
        // pointers into it are taken, since growing it could move the strings.
        std::vector<std::string> texts{"bench"};
        texts.insert(texts.end(), c.given.begin(), c.given.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        const auto values =
            bench::readArguments(static_cast<int>(argv.size()), argv.data(), wanted);
        // An assertion, because the next line dereferences the optional.
        ASSERT_TRUE(values.has_value()) << c.given.size();
        EXPECT_EQ(*values, c.values);
    }
}

// A bench prints the program's texts as the demo translations give them, not their ids.
TEST(BenchTexts, AreTheProgramsOwn) {
    testing_support::TempDir folder;
    testing_support::ChildProcess run({MODE0_BENCH, "1"}, folder.path());
    EXPECT_EQ(run.finish(std::chrono::seconds(120)), 0) << run.err();
    EXPECT_NE(run.out().find("(Download OK!"), std::string::npos) << run.out();
    EXPECT_EQ(run.out().find("STR_"), std::string::npos) << run.out();
    // ProgramTexts reports a missing database on standard error, so silence here also means that
    // the translations were found.
    EXPECT_EQ(run.err(), "");
}

} // namespace
