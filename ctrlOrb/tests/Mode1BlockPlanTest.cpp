/*
 * Checks how Mode1BlockPlan::first turns the MinFLASH and MaxFLASH parameters into start addresses
 * of 512-byte blocks, range after range, up to a given number. The table cases compare a whole
 * plan and then its first two entries. The separate tests pin down when a parameter text is
 * converted at all and how many ranges take part.
 */
#include "ctrlOrb/Mode1BlockPlan.h"

#include "platform/PlatformError.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;

namespace {

struct PlanCase {
    const char* name;
    DwlParams params;
    std::vector<std::uint32_t> plan; // the whole plan
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// A block counts if it starts below the bound: with 32768 to 33536 (0x8000 to 0x8300), 0x8200 is
// still planned although it ends at 0x8400. In the last case the step after 0xFFFFFE00 would wrap
// to 0 in 32 bits, which is below the bound again, so the walk has to stop there.
const PlanCase planCases[] = {
    {"BlockStartingBelowTheBoundRunsPastIt",
     {{"MinFLASH", "32768"}, {"MaxFLASH", "33536"}, {"MinFLASH1", "0x20000"}, {"MaxFLASH1", "0x20400"}},
     {0x8000, 0x8200, 0x20000, 0x20200}},
    {"RangeZeroUnused",
     {{"MinFLASH", "0"}, {"MaxFLASH", "0"}, {"MinFLASH1", "0x20000"}, {"MaxFLASH1", "0x20200"},
      {"MinFLASH2", "0x30000"}, {"MaxFLASH2", "0x30400"}},
     {0x20000, 0x30000, 0x30200}},
    {"MinFlashZeroIsUsedAsTheWriterUsesIt",
     {{"MinFLASH", "0"}, {"MaxFLASH", "1024"}, {"MinFLASH1", "0x20000"}, {"MaxFLASH1", "0x20200"}},
     {0x0000, 0x0200, 0x20000}},
    {"MissingRangeOneHidesRangeTwo",
     {{"MinFLASH", "0x8000"}, {"MaxFLASH", "0x8200"}, {"MinFLASH1", "0"}, {"MaxFLASH1", "0x20200"},
      {"MinFLASH2", "0x30000"}, {"MaxFLASH2", "0x30400"}},
     {0x8000}},
    {"LaterRangeGetsItsFirstBlockWithoutABoundTest",
     {{"MinFLASH", "0x8000"}, {"MaxFLASH", "0x8200"}, {"MinFLASH1", "0x20000"}, {"MaxFLASH1", "0x10000"}},
     {0x8000, 0x20000}},
    {"NoRangesNoBlocks", {{"MinFLASH", "0"}, {"MaxFLASH", "0"}}, {}},
    {"RangeAtTheTopOfTheAddressSpaceEndsInsteadOfWrapping",
     {{"MinFLASH", "0xFFFFFC00"}, {"MaxFLASH", "0xFFFFFFFF"}}, {0xFFFFFC00, 0xFFFFFE00}},
};

class WholePlan : public ::testing::TestWithParam<PlanCase> {};

} // namespace

TEST_P(WholePlan, FollowsTheWritersChangeOverRule) {
    DwlParams params = GetParam().params;
    const std::vector<std::uint32_t>& plan = GetParam().plan;
    // 1000 is far above the longest plan in the table, four blocks, so the ranges end the plan and
    // not the limit.
    EXPECT_EQ(Mode1BlockPlan::first(params, 1000), plan);
    // A limit cuts the same plan short.
    const auto shortened = plan.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, plan.size()));
    EXPECT_EQ(Mode1BlockPlan::first(params, 2), std::vector<std::uint32_t>(plan.begin(), shortened));
}

INSTANTIATE_TEST_SUITE_P(Cases, WholePlan, ::testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mode1BlockPlan, RangeValuesAreConvertedOnlyWhenTheWalkReachesThem) {
    DwlParams params{{"MinFLASH", "0x8000"}, {"MaxFLASH", "0x8400"}, {"MinFLASH1", "12x"}, {"MaxFLASH1", "0x20400"}};
    // 0x8000 to 0x8400 gives exactly two blocks; the third is the first to need MinFLASH1 and its
    // 12x.
    EXPECT_EQ(Mode1BlockPlan::first(params, 2).size(), 2u);
    EXPECT_THROW(Mode1BlockPlan::first(params, 3), platform::PlatformError);
    // Nothing asked, nothing read: an empty image passes with any values.
    DwlParams broken{{"MinFLASH", "x"}};
    EXPECT_TRUE(Mode1BlockPlan::first(broken, 0).empty());
    EXPECT_THROW(Mode1BlockPlan::first(broken, 1), platform::PlatformError);
}

TEST(Mode1BlockPlan, RangesBeyondTheThirdAreNeverUsed) {
    DwlParams params{{"MinFLASH", "0x8000"},  {"MaxFLASH", "0x8200"},  {"MinFLASH1", "0x9000"},
                     {"MaxFLASH1", "0x9200"}, {"MinFLASH2", "0xA000"}, {"MaxFLASH2", "0xA200"},
                     {"MinFLASH3", "0xB000"}, {"MaxFLASH3", "0xB200"}};
    // Each range holds one block, so a limit of 10 would leave room for 0xB000 if the fourth range
    // were read.
    EXPECT_EQ(Mode1BlockPlan::first(params, 10), (std::vector<std::uint32_t>{0x8000, 0x9000, 0xA000}));
}
