// The demo controller as a process: it plays the product of the catalogue it is
// given on COM99 of the port folder it is given, and takes its link away when told to stop.
#include "foundation/Lzrw.h"
#include "sim/ModbusSlave.h"
#include "sim/Shell.h"
#include "sim/tests/ServedLine.h"

#include "platform/TermiosPort.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/PseudoTerminal.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using platform::Bytes;
using platform::Parity;
using simtest::modbusRead;
using testing_support::takeFromPort;

namespace {

namespace fs = std::filesystem;

const char* const catalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<HWCONFIG><CURRENTVERSION>10.0</CURRENTVERSION><PRODUCTS>
<PRODUCT><NAME>A</NAME><KORVAL_NAME>Alpha-0</KORVAL_NAME><HW_FAMILY>FA</HW_FAMILY>
  <PROCESSOR><DownloadMode>0</DownloadMode><BIROMRate>4800</BIROMRate><KernelRate>38400</KernelRate>
  <FlashBaseAddr>0x10000</FlashBaseAddr><Blocks><Block><Id>0</Id><From>0</From><Length>0x400</Length></Block></Blocks>
  </PROCESSOR></PRODUCT>
<PRODUCT><NAME>B</NAME><KORVAL_NAME>Beta-1</KORVAL_NAME><HW_FAMILY>FB</HW_FAMILY>
  <PROCESSOR><DownloadMode>1</DownloadMode><BIROMRate>57600</BIROMRate><KernelRate>115200</KernelRate>
  <FlashBaseAddr>0x8000</FlashBaseAddr><MinFLASH>0x8000</MinFLASH><MaxFLASH>0x9000</MaxFLASH></PROCESSOR></PRODUCT>
<PRODUCT><NAME>C</NAME><KORVAL_NAME>Gamma-2</KORVAL_NAME><HW_FAMILY>FC</HW_FAMILY>
  <PROCESSOR><DownloadMode>2</DownloadMode></PROCESSOR></PRODUCT>
<PRODUCT><NAME>D</NAME><KORVAL_NAME>Delta</KORVAL_NAME><HW_FAMILY>FD</HW_FAMILY>
  <PROCESSOR><DownloadMode>0</DownloadMode><BIROMRate>19200</BIROMRate><KernelRate>115200</KernelRate></PROCESSOR></PRODUCT>
</PRODUCTS></HWCONFIG>
)";

// One run of the program, stopped (or killed past a generous bound) when the object goes.
class DemoControllerProcess {
public:
    DemoControllerProcess(const fs::path& folder, const std::string& product)
        : ports(folder / "ports"), program({DEMO_CONTROLLER, "--catalogue", writeCatalogue(folder), "--ports",
                                            ports.string(), product},
                                           folder) {}
    ~DemoControllerProcess() {
        if (program.running()) program.stop();
    }

    fs::path link() const { return ports / "COM99"; }

    // True once the link is there; false when the program ended first or a generous bound passed.
    bool served() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(fs::symlink_status(link()))) return true;
            if (!program.running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The exit code after SIGTERM; -1 when the program did not end by itself in time.
    int stop() { return program.stop(); }
    // The exit code of a program that ends by itself.
    int finish() { return program.finish(); }

private:
    static std::string writeCatalogue(const fs::path& folder) {
        const std::string file = (folder / "hwconfig.xml").string();
        std::ofstream(file) << catalogue;
        return file;
    }

    fs::path ports;
    testing_support::ChildProcess program;
};

struct ProductCase {
    const char* argument;
    std::string name;
    int rate;          // where the programming side listens
    Bytes request;     // what it is asked there
    std::string reply; // its answer
};

void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.argument; }

class DemoControllerTest : public ::testing::TestWithParam<ProductCase> {
protected:
    testing_support::TempDir folder;
};

} // namespace

TEST_P(DemoControllerTest, PlaysTheProductOnCom99UntilStopped) {
    const ProductCase& c = GetParam();
    DemoControllerProcess program(folder.path(), c.argument);
    ASSERT_TRUE(program.served());
    ::setenv("FENDRA_PORT_DIR", (folder.path() / "ports").c_str(), 1);
    {
        platform::TermiosPort port;
        port.setComNumber(99);
        port.setParity(Parity::Even);
        port.open();
        port.write(modbusRead(sim::nameRegister, 8));
        const Bytes identity = takeFromPort(port, 21);
        ASSERT_EQ(identity.size(), 21u);
        EXPECT_EQ(std::string(identity.begin() + 3, identity.begin() + 3 + c.name.size()), c.name);

        port.setParity(Parity::None);
        port.setBaud(c.rate);
        if (!c.request.empty()) port.write(c.request);
        EXPECT_EQ(simtest::takeUntil(port, c.reply), c.reply);
    }
    ::unsetenv("FENDRA_PORT_DIR");
    EXPECT_EQ(program.stop(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(program.link())));
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoControllerTest,
                         ::testing::Values(ProductCase{"alpha-0", "Alpha-0", 4800, {0x18}, "\x11"},
                                           ProductCase{"BETA-1", "Beta-1", 57600, {0x00, 0x55, 0x66, 0x77, 0x88}, "F"},
                                           // The change to the shell's rate is its break.
                                           ProductCase{"Gamma-2", "Gamma-2", sim::Shell::baud, {}, "\r\nkolv terminal\r\n>"}));

TEST(DemoControllerRefusals, AnUnknownProductOrRatesThatCannotBeToldApartEndTheProgram) {
    for (const char* product : {"Omega", "Delta"}) {
        testing_support::TempDir folder;
        DemoControllerProcess program(folder.path(), product);
        EXPECT_FALSE(program.served()) << product;
        EXPECT_EQ(program.finish(), 2) << product;
    }
}

// What scripts/run asks before it serves the window without arguments: the
// product the saved settings select, as the window falls back on them.
TEST(DemoControllerSavedProduct, IsTheProductTheWindowOpensOn) {
    testing_support::TempDir folder;
    const std::string catalogueFile = (folder.path() / "hwconfig.xml").string();
    // Beta-1 is not offered: the window lists Alpha-0, Gamma-2 and Delta.
    std::string offered = catalogue;
    offered.replace(offered.find("<NAME>B</NAME>"), 14, "<NAME>B</NAME><ENABLE_SW>0</ENABLE_SW>");
    std::ofstream(catalogueFile) << offered;
    const std::string settings = (folder.path() / "Fendra.ini").string();
    const struct {
        const char* stored; // nullptr: no settings file
        const char* product;
    } cases[] = {{"ProductType=1", "Gamma-2"}, {"ProductType=2", "Delta"},  {"ProductType=0", "Alpha-0"},
                 {"ProductType=3", "Alpha-0"}, {"ProductType=-1", "Alpha-0"}, {"ProductType=x", "Alpha-0"},
                 {"COMnum=COM99", "Alpha-0"},  {nullptr, "Alpha-0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no settings");
        fs::remove(settings);
        if (c.stored) std::ofstream(settings, std::ios::binary) << "[SETTINGS]\r\n" << c.stored << "\r\n";
        testing_support::ChildProcess program(
            {DEMO_CONTROLLER, "--catalogue", catalogueFile, "--saved-product", settings}, folder.path());
        EXPECT_EQ(program.finish(), 0);
        EXPECT_EQ(program.out(), std::string(c.product) + "\n");
    }
    // As the program saves them: packed.
    const std::string text = "[SETTINGS]\r\nProductType=2\r\n";
    KELMO::Lzrw packed;
    packed.compressData(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::uint32_t>(text.size()));
    ASSERT_TRUE(packed.save(settings));
    testing_support::ChildProcess program({DEMO_CONTROLLER, "--catalogue", catalogueFile, "--saved-product", settings},
                                          folder.path());
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(program.out(), "Delta\n");
}

// What scripts/run asks for a command line: the product its first argument names,
// in any case, as the catalogue spells it; nothing for a name the catalogue lacks.
TEST(DemoControllerFindProduct, IsTheCataloguesProductOfThatName) {
    testing_support::TempDir folder;
    const std::string catalogueFile = (folder.path() / "hwconfig.xml").string();
    std::ofstream(catalogueFile) << catalogue;
    const struct {
        const char* name;
        const char* found;
    } cases[] = {{"Beta-1", "Beta-1\n"}, {"gamma-2", "Gamma-2\n"}, {"Omega", ""}, {"/x/app.pxdb", ""}, {"--help", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ChildProcess program(
            {DEMO_CONTROLLER, "--catalogue", catalogueFile, "--find-product", c.name}, folder.path());
        EXPECT_EQ(program.finish(), 0);
        EXPECT_EQ(program.out(), c.found);
    }
}
