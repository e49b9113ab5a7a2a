// The product scripts/run gives the demo controller for the program's arguments,
// chosen by the script's own function with this build's demo controller and demo
// catalogue, without building or starting the program.
#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct RunCase {
    const char* name;
    std::vector<std::string> arguments; // the program's
    const char* saved;                  // the saved settings' product entry; nullptr: no settings
    const char* environment;            // FENDRA_DEMO_PRODUCT
    const char* played;
};

class RunScriptDemoProduct : public testing::TestWithParam<RunCase> {};

TEST_P(RunScriptDemoProduct, IsTheOneTheRunAsksFor) {
    const RunCase& c = GetParam();
    testing_support::TempDir folder;
    const std::string settings = (folder.path() / "Fendra.ini").string();
    if (c.saved) std::ofstream(settings, std::ios::binary) << "[SETTINGS]\r\n" << c.saved << "\r\n";
    // Sourced, the script runs nothing of its own.
    std::vector<std::string> argv{
        "/bin/bash", "-c",       "source \"$1\" && shift && demo_product \"$@\"",
        "run-test",  RUN_SCRIPT, DEMO_CONTROLLER,
        settings};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());

    testing_support::ChildProcess script(argv, folder.path(),
                                         {std::string("FENDRA_DEMO_PRODUCT=") + c.environment});

    EXPECT_EQ(script.finish(), 0) << script.err();
    EXPECT_EQ(script.out(), std::string(c.played) + "\n");
}

std::vector<std::string> downloadLine(const char* product) {
    return {product, "COM99", "/x/Products/TK200/2.1/tk200_app.pxdb", "-d", "-prod"};
}

// The demo catalogue offers TK-100, TK-200 and TK-300E, in that order.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunScriptDemoProduct,
    testing::Values(
        RunCase{"ACommandLinesProduct", downloadLine("TK-200"), "ProductType=0", "", "TK-200"},
        RunCase{"InAnyCase", downloadLine("tk-300e"), nullptr, "", "TK-300E"},
        // The program refuses the line; the controller plays the default.
        RunCase{"AnUnknownProduct", downloadLine("TK-999"), "ProductType=1", "", "TK-100"},
        RunCase{
            "AFileForTheWindow", {"/x/Products/TK200/2.1/tk200_app.pxdb"}, nullptr, "", "TK-100"},
        RunCase{"TheSavedProductWithoutArguments", {}, "ProductType=1", "", "TK-200"},
        RunCase{"TK100WithoutSettings", {}, nullptr, "", "TK-100"},
        RunCase{"TheEnvironmentOverALine", downloadLine("TK-200"), nullptr, "TK-300E", "TK-300E"},
        RunCase{"TheEnvironmentOverTheSettings", {}, "ProductType=1", "TK-100", "TK-100"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

} // namespace
