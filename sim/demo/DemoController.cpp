// The demo controller: one product of the catalogue, played by the simulator on a
// pseudo-terminal and served as COM99 through a link in the port folder, until
// SIGTERM, SIGINT or SIGHUP ends it and its link.
// Usage: demo-controller [--catalogue FILE] [--ports FOLDER] PRODUCT
//   FILE defaults to the demo set the build writes, FOLDER to the program's own
//   port folder ($FENDRA_PORT_DIR, else ~/.config/fendra/ports), and PRODUCT is a
//   display name as the window lists it, in any case.
// Or: demo-controller [--catalogue FILE] --saved-product SETTINGS
//   prints the display name of the product the window opens on with the saved
//   settings SETTINGS (nothing when the catalogue offers none), and ends.
// Or: demo-controller [--catalogue FILE] --find-product NAME
//   prints the display name of the catalogue's product NAME names, in any case
//   (nothing when there is none), and ends.

#include "DemoProduct.h"

#include "platform/PortMap.h"
#include "sim/ServedController.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace {

constexpr int demoCom = 99;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "demo-controller: %s\n", message.c_str());
    std::exit(2);
}

struct Options {
    std::string catalogue = FENDRA_DEMO_CATALOGUE;
    std::filesystem::path ports = platform::portLinkFolder();
    std::string product;
    std::string settings; // --saved-product
    std::string wanted;   // --find-product
};

Options parse(int argc, char** argv) {
    Options options;
    const std::string usage = "usage: demo-controller [--catalogue FILE] [--ports FOLDER] PRODUCT\n"
                              "       demo-controller [--catalogue FILE] --saved-product SETTINGS\n"
                              "       demo-controller [--catalogue FILE] --find-product NAME";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--catalogue" && i + 1 < argc) {
            options.catalogue = argv[++i];
        } else if (argument == "--ports" && i + 1 < argc) {
            options.ports = argv[++i];
        } else if (argument == "--saved-product" && i + 1 < argc) {
            options.settings = argv[++i];
        } else if (argument == "--find-product" && i + 1 < argc) {
            options.wanted = argv[++i];
        } else if (argument.rfind("--", 0) == 0 || !options.product.empty()) {
            fail(usage);
        } else {
            options.product = argument;
        }
    }
    // Exactly one of the three things it does.
    const int tasks = static_cast<int>(!options.product.empty()) + static_cast<int>(!options.settings.empty()) +
                      static_cast<int>(!options.wanted.empty());
    if (tasks != 1) fail(usage);
    if (!options.product.empty() && options.ports.empty())
        fail("no port folder: give --ports or set FENDRA_PORT_DIR");
    return options;
}

// The product the window opens on with the saved settings, on standard output.
int printSavedProduct(const Options& options) {
    try {
        if (const std::optional<std::string> name = demo::savedProduct(options.catalogue, options.settings))
            std::printf("%s\n", name->c_str());
        return 0;
    } catch (const std::exception& e) {
        fail(options.catalogue + ": " + e.what());
    } catch (...) {
        fail(options.catalogue + ": the catalogue is not usable");
    }
}

// The display name of the product a name gives, on standard output.
int printFoundProduct(const Options& options) {
    try {
        if (const std::optional<Product> product = demo::findProduct(options.catalogue, options.wanted))
            std::printf("%s\n", product->korvalName.c_str());
        return 0;
    } catch (const std::exception& e) {
        fail(options.catalogue + ": " + e.what());
    } catch (...) {
        fail(options.catalogue + ": the catalogue is not usable");
    }
}

// The product to play; a catalogue without it, or none at all, ends the program.
Product playedProduct(const std::string& catalogue, const std::string& name) {
    std::optional<Product> product;
    try {
        product = demo::findProduct(catalogue, name);
    } catch (const std::exception& e) {
        fail(catalogue + ": " + e.what());
    } catch (...) {
        fail(catalogue + ": the catalogue is not usable");
    }
    if (!product) fail(catalogue + ": no product " + name);
    return *product;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (!options.settings.empty()) return printSavedProduct(options);
    if (!options.wanted.empty()) return printFoundProduct(options);
    const Product product = playedProduct(options.catalogue, options.product);

    // The signals wait for this thread alone; the server's thread inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        sim::ServedController served(demoCom, options.ports,
                                     [&](sim::Controller& controller) { demo::playProduct(controller, product); });
        std::printf("%s (download mode %d) on %s: %s\n", product.korvalName.c_str(), product.processor.DownloadMode,
                    served.link().c_str(), served.devicePath().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("the controller could not be served");
    }
    return 0;
}
