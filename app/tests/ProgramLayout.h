#pragma once

// The built program as a process, on a copy of it and of the demo set in a
// folder of the test's own, against a controller served on a pseudo-terminal
// as COM99, on the real clock.
#include "app/window/tests/WindowFixture.h"

#include "platform/tests/ChildProcess.h"
#include "platform/tests/OtherUser.h"
#include "sim/ServedController.h"
#include "sim/demo/DemoProduct.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace program_testing {

using namespace window_testing;

// Generous: the program is built with the sanitizers and the tests run in parallel.
constexpr std::chrono::seconds runBound{120};

inline const fs::path demoSet = fs::path(FENDRA_DEMO_APP_DIR).parent_path().parent_path();

enum class Played { Mode0, Mode0SilentBootRom, Mode1 };

struct Program {
    int exitCode;
    std::string err;
};

// The program's folder and the data folders beside it, copied, so that the
// program finds its data from its own path as it does when installed.
class ProgramLayout {
public:
    // below: folders between the test's own and the program's tree.
    explicit ProgramLayout(const std::string& below = "") : base(root.path() / below) {
        fs::create_directories(base / "app");
        fs::copy_file(FENDRA_PROGRAM, program());
        for (const char* folder : {"Kernel", "Products", "Language"})
            fs::copy(demoSet / folder, base / folder, fs::copy_options::recursive);
        fs::create_directories(base / "Config");
        fs::copy_file(demoSet / "Config" / "hwconfig.xml", base / "Config" / "hwconfig.xml");
        fs::create_directories(base / "user");
        fs::create_directories(base / "output");
    }

    fs::path path(const std::string& relative) const { return base / relative; }
    fs::path program() const { return base / "app" / "Fendra6Rls"; }
    fs::path report() const { return base / "app" / "progRep.txt"; }
    fs::path ports() const { return base / "ports"; }

    // One run, bounded in time; the user's settings and keys stay in the layout.
    // As the other user when the tests are root (see shareWithOtherUser), so that
    // file modes count. environment replaces or joins the run's own.
    Program run(const std::vector<std::string>& arguments, bool asOtherUser = false,
                const std::vector<std::string>& environment = {}) const {
        return runAfter(asOtherUser ? testing_support::otherUserCommandPrefix()
                                    : std::vector<std::string>{},
                        arguments, environment);
    }

    // The same, started through the commands of prefix (another user, limits),
    // the last of which runs the program, with standard error where the test puts it.
    Program runAfter(const std::vector<std::string>& prefix,
                     const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {},
                     testing_support::ChildProcess::StandardError standardError =
                         testing_support::ChildProcess::StandardError::File) const {
        const auto child = launch(prefix, arguments, environment, base / "output", standardError);
        const int exitCode = child->finish(runBound);
        return {exitCode, child->err()};
    }

    // The same run started, for the test to act on while it runs, its output in outputFolder.
    std::unique_ptr<testing_support::ChildProcess>
    launch(const std::vector<std::string>& prefix, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment, const fs::path& outputFolder,
           testing_support::ChildProcess::StandardError standardError =
               testing_support::ChildProcess::StandardError::File) const {
        return std::make_unique<testing_support::ChildProcess>(
            command(prefix, arguments), outputFolder,
            joined(environment, {"QT_QPA_PLATFORM=offscreen", "FENDRA_PORT_DIR=" + ports().string(),
                                 "XDG_CONFIG_HOME=" + path("user").string()}),
            standardError);
    }

    // One run started on the X server at display, for the test to act on while it
    // runs; environment and prefix as for runAfter.
    std::unique_ptr<testing_support::ChildProcess>
    start(const std::vector<std::string>& arguments, const std::string& display,
          const std::vector<std::string>& environment = {},
          const std::vector<std::string>& prefix = {}) const {
        std::vector<std::string> own = onDisplay(display);
        own.push_back("FENDRA_PORT_DIR=" + ports().string());
        own.push_back("XDG_CONFIG_HOME=" + path("user").string());
        return std::make_unique<testing_support::ChildProcess>(
            command(prefix, arguments), base / "output", joined(environment, own));
    }

    // What a run on the X server at display is given.
    std::vector<std::string> onDisplay(const std::string& display) const {
        // The X platform's D-Bus library keeps a buffer to the end, which the
        // sanitizers' leak check would take for one of the program's own.
        const fs::path suppressions = path("output/leaks.supp");
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display,
                "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string()};
    }

private:
    std::vector<std::string> command(const std::vector<std::string>& prefix,
                                     const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = prefix;
        argv.push_back(program().string());
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // The given variables, and the run's own where none of that name is given.
    static std::vector<std::string> joined(const std::vector<std::string>& given,
                                           const std::vector<std::string>& own) {
        std::vector<std::string> variables = given;
        for (const std::string& variable : own) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            if (std::none_of(given.begin(), given.end(),
                             [&](const std::string& g) { return g.starts_with(name); }))
                variables.push_back(variable);
        }
        return variables;
    }

    testing_support::TempDir root;
    fs::path base;
};

// The demo catalogue's product played as the demo controller plays it.
inline std::function<void(sim::Controller&)> playing(const ProgramLayout& layout,
                                                     const std::string& name, Played played) {
    const std::optional<Product> product =
        demo::findProduct(layout.path("Config/hwconfig.xml").string(), name);
    return [product, played](sim::Controller& controller) {
        demo::playProduct(controller, product.value());
        if (played == Played::Mode0SilentBootRom)
            controller.addFault({.on = sim::Request::BootSync, .kind = sim::FaultKind::Drop});
    };
}

// The flash of the served controller from its base, as long as the image.
inline std::string flashed(const sim::Controller& controller, Played played, std::size_t length) {
    bVect bytes;
    if (played == Played::Mode1) {
        bytes = controller.mode1State().flash().read(0x080000, static_cast<std::uint32_t>(length));
    } else {
        const sim::Flash flash = controller.flash();
        for (std::size_t block = 0; bytes.size() < length; ++block) {
            const bVect content = flash.block(block);
            bytes.insert(bytes.end(), content.begin(), content.end());
        }
        bytes.resize(length);
    }
    return std::string(bytes.begin(), bytes.end());
}

// A folder's files and their bytes.
inline std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().native()] = fileText(entry.path());
    return files;
}

// The demo's TK-200 with a flash range of 0x800 bytes, so that an upload reads little;
// its controller's flash holds 0x5A before anything is written.
constexpr std::uint32_t smallFlash = 0x800;

inline void shrinkMode1Flash(const ProgramLayout& layout) {
    const fs::path catalogue = layout.path("Config/hwconfig.xml");
    std::string text = fileText(catalogue);
    const std::string demo = "<MaxFLASH>0x0BFFFF</MaxFLASH>";
    const std::size_t at = text.find(demo);
    QVERIFY2(at != std::string::npos && text.find(demo, at + 1) == std::string::npos,
             "the demo's TK-200 flash range");
    text.replace(at, demo.size(), "<MaxFLASH>0x0807FF</MaxFLASH>");
    std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << text;
}

inline std::function<void(sim::Controller&)> playingFilledMode1(const ProgramLayout& layout) {
    const Processor processor =
        demo::findProduct(layout.path("Config/hwconfig.xml").string(), "TK-200")->processor;
    return [processor](sim::Controller& controller) {
        sim::Mode1Setup setup;
        setup.bootRate = processor.BIROMRate;
        setup.kernelRate = processor.KernelRate;
        setup.flashBase = static_cast<std::uint32_t>(processor.FlashBaseAddr);
        setup.ranges = {{static_cast<std::uint32_t>(processor.MinFLASH),
                         static_cast<std::uint32_t>(processor.MaxFLASH)}};
        setup.flashFill = 0x5A;
        controller.setMode1(setup);
        controller.setIdentity({"TK-200", "TK2", 1});
    };
}

} // namespace program_testing
