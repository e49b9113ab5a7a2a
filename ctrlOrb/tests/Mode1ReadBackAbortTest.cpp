// The window's abort during the mode 1 read-back, of a verification or of an
// upload: honoured between blocks, so the run ends within one block as aborted,
// and an upload asked to stop leaves the user's file as it was.
#include "Mode1Fixture.h"

#include <gtest/gtest.h>

using namespace KELMO::CTRLORB;
using namespace ctrlorb_testing;
using sim::Request;

namespace {

// Five blocks written and read back by the verification; the upload reads
// every block of both ranges.
constexpr int imageBlocks = 5;
constexpr int uploadBlocks = 2 + 8;

struct AbortCase {
    const char* name;
    int op;
    Request after; // the request that is sent ...
    int nth;       // ... for the nth time when the abort comes
    int reads;     // read commands the controller gets in all
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

const AbortCase abortCases[] = {
    {"VerifyBeforeTheFirstBlock", DwlOp::Download, Request::Kernel1Data, imageBlocks, 0},
    {"VerifyInTheMiddle", DwlOp::Download, Request::Kernel1Read, 3, 3},
    {"VerifyAtTheLastBlock", DwlOp::Download, Request::Kernel1Read, imageBlocks, imageBlocks},
    {"UploadBeforeTheFirstBlock", DwlOp::Upload, Request::Kernel1Handshake, 1, 0},
    {"UploadInTheMiddle", DwlOp::Upload, Request::Kernel1Read, 3, 3},
    {"UploadAtTheLastBlock", DwlOp::Upload, Request::Kernel1Read, uploadBlocks, uploadBlocks},
};

class Mode1ReadBackAbort : public Mode1Fixture, public ::testing::WithParamInterface<AbortCase> {
protected:
    Mode1ReadBackAbort() {
        params["ExecFlashCheck"] = "1";
        params["prgPath"] = uploadPath;
        EXPECT_TRUE(userFile.writeFile(uploadPath));
    }

    // The window's abort at the first sleep of the worker once that request has
    // gone out nth times from now on.
    void abortAfter(Request request, int nth) {
        clock.onSleep = [this, request, nth, before = count(request)] {
            if (!requested && count(request) - before >= nth) requested = requestDwlTermination();
        };
    }

    KELMO::Str uploadedFile() const {
        KELMO::Str content;
        content.readFile(uploadPath);
        return content;
    }

    const std::string uploadPath = dir.file("app.pxdb");
    const KELMO::Str userFile = "the user's earlier upload";
    const bVect image = patternImage(imageBlocks * 512, 0, 0);
    bool requested = false;
};

} // namespace

TEST_P(Mode1ReadBackAbort, EndsWithinOneBlockAsAbortedAndWritesNoFile) {
    const AbortCase& c = GetParam();
    // The flash already holds the image for the upload; the verification writes it first.
    controller.setMode1(setup);
    if (c.op == DwlOp::Upload) {
        ASSERT_EQ(run(kernelImage, image).state, DwlState::Finished);
    }
    const int readsBefore = count(Request::Kernel1Read);
    abortAfter(c.after, c.nth);

    const EndSnapshot end = run(kernelImage, c.op == DwlOp::Upload ? bVect() : image, c.op, true);

    ASSERT_TRUE(requested);
    EXPECT_EQ(end.state, DwlState::Aborted) << end.result;
    EXPECT_EQ(end.result, "STR_MSG_ABORTED ");
    const KELMO::Str phase = c.op == DwlOp::Upload ? "Finished: Upload aborted!" : "Finished: Download aborted!";
    EXPECT_EQ(end.phase, phase);
    EXPECT_EQ(count(Request::Kernel1Read) - readsBefore, c.reads);
    EXPECT_EQ(uploadedFile(), userFile);
    // The trace log alone tells how the run ended.
    const KELMO::Str operation = c.op == DwlOp::Upload ? "Upload" : "Download";
    EXPECT_NE(readLog().find("End of operation " + operation + ": Aborted; result: \"STR_MSG_ABORTED \"; phase: \"" +
                             phase + "\""),
              std::string::npos)
        << readLog();
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode1ReadBackAbort, ::testing::ValuesIn(abortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A request that comes once the verification is over is not seen: the run
// finished, and says so.
TEST_F(Mode1ReadBackAbort, ARequestAfterTheVerificationFindsTheRunFinished) {
    // Lines of type 1: the release into run mode waits, and the request comes then.
    params["PrgModeNumLine"] = "1";
    clock.onSleep = [this] {
        if (!requested && dwlPhaseText.get() == "STR_MSG_DOWNLOAD_SUCCESSFULLY")
            requested = requestDwlTermination();
    };
    const EndSnapshot end = run(kernelImage, image);
    ASSERT_TRUE(requested);
    EXPECT_EQ(end.state, DwlState::Finished) << end.result;
    EXPECT_TRUE(std::regex_match(end.result, downloadOk)) << end.result;
    EXPECT_EQ(end.phase, "Finished: STR_MSG_DOWNLOAD_OK");
    EXPECT_TRUE(end.succeeded);
    EXPECT_EQ(count(Request::Kernel1Read), imageBlocks);
    EXPECT_NE(readLog().find("End of operation Download: Finished; result: \"STR_MSG_DOWNLOAD_OK \\nElapsed Time: "),
              std::string::npos)
        << readLog();
}
