#include "Mode1Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Request;

namespace {

constexpr std::uint32_t top = 0x1000000; // the first address three bytes cannot name

// A download with its check, then an upload of the same controller, for one layout.
struct AddressCase {
    const char* name;
    std::array<sim::FlashRange, 3> ranges;
    std::size_t imageSize;
    std::size_t erasedFrom, erasedTo; // the image's 0xFF bytes, whose block is not sent
    bool downloadRuns;
    bool uploadRuns; // the upload reads every block of the ranges
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

const AddressCase addressCases[] = {
    {"BlockEndsExactlyAtTheTop", {{{top - 512, top}, {0, 0}, {0, 0}}}, 512, 0, 0, true, true},
    {"ImageEndsBeforeABlockAtTheTop", {{{top - 512, top}, {top, top + 512}, {0, 0}}}, 512, 0, 0, true, false},
    {"ImageReachesABlockAtTheTop", {{{top - 512, top}, {top, top + 512}, {0, 0}}}, 600, 0, 0, false, false},
    // Not sent, but the image's bytes there would be read back from the truncated address.
    {"ErasedBlockAtTheTopCountsToo", {{{top - 512, top}, {top, top + 512}, {0, 0}}}, 1024, 512, 1024, false,
     false},
    {"BlockRunsPastTheTop", {{{top - 256, top}, {0, 0}, {0, 0}}}, 100, 0, 0, false, false},
};

class AddressSpace : public Mode1Fixture, public ::testing::WithParamInterface<AddressCase> {};

} // namespace

TEST_P(AddressSpace, BlocksBeyondThreeAddressBytesAreRefusedBeforeAnythingIsErasedOrRead) {
    const AddressCase& c = GetParam();
    setRanges(c.ranges);
    setup.flashFill = 0x00; // old data: a download that runs erases it first
    params["ExecFlashCheck"] = "1";
    const bVect image = patternImage(c.imageSize, c.erasedFrom, c.erasedTo);

    const EndSnapshot end = run(kernelImage, image);
    if (c.downloadRuns) {
        EXPECT_EQ(end.state, DwlState::Finished) << end.result;
        EXPECT_TRUE(end.succeeded);
        EXPECT_EQ(addresses(Request::Kernel1WriteCmd), std::vector<std::uint32_t>{top - 512});
        EXPECT_EQ(addresses(Request::Kernel1Read), std::vector<std::uint32_t>{top - 512});
    } else {
        EXPECT_EQ(end.state, DwlState::Failed);
        EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
        for (const Request r : {Request::Kernel1Blank, Request::Kernel1Erase, Request::Kernel1WriteCmd,
                                Request::Kernel1Read})
            EXPECT_EQ(count(r), 0) << sim::toString(r);
        EXPECT_EQ(controller.mode1State().flash().erases(), 0);
    }

    const std::size_t readsBefore = addresses(Request::Kernel1Read).size();
    EndSnapshot uploadEnd;
    const auto uploaded = upload(uploadEnd);
    if (c.uploadRuns) {
        EXPECT_EQ(uploadEnd.state, DwlState::Finished) << uploadEnd.result;
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(*uploaded, image);
    } else {
        EXPECT_EQ(uploadEnd.state, DwlState::Failed);
        EXPECT_EQ(uploadEnd.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
        EXPECT_FALSE(uploaded);
        EXPECT_EQ(addresses(Request::Kernel1Read).size(), readsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressSpace, ::testing::ValuesIn(addressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blank check and the erase name the processor's flash base in the same three
// bytes: a base at 2^24 is refused before the kernel's handshake, one below is used.
TEST_F(Mode1Fixture, AFlashBaseBeyondThreeAddressBytesIsRefusedBeforeTheHandshake) {
    for (const std::uint32_t flashBase : {top, top - 1}) {
        SCOPED_TRACE(flashBase);
        setup.flashBase = flashBase;
        params["FlashBaseAddr"] = KELMO::Str(static_cast<unsigned>(flashBase));
        const EndSnapshot end = run(kernelImage, patternImage(600, 0, 0));
        if (flashBase == top) {
            EXPECT_EQ(end.state, DwlState::Failed);
            EXPECT_EQ(end.result, "STR_MSG_MAX_FILE_SIZE_EXCEEDED");
            for (const Request r : {Request::Kernel1Handshake, Request::Kernel1Blank, Request::Kernel1Erase,
                                    Request::Kernel1WriteCmd})
                EXPECT_EQ(count(r), 0) << sim::toString(r);
        } else {
            EXPECT_EQ(end.state, DwlState::Finished) << end.result;
            EXPECT_EQ(addresses(Request::Kernel1Blank).front(), top - 1);
        }
    }
}
