/*
 * Turns a catalogue product into the settings a simulated controller runs with, and picks that
 * product by display name or from saved settings. Both lookups first read the whole catalogue into
 * a vector and then go through it in catalogue order, so they raise the same errors for an
 * unreadable one. Playing a product checks the rates of modes 0 and 1, sets the download mode and
 * gives the identity last, so a refused product leaves the controller untouched.
 */
#include "DemoProduct.h"

#include "catalogue/Catalogue.h"
#include "foundation/ClassLibrary.h"
#include "foundation/Lzrw.h"
#include "foundation/Xml.h"
#include "platform/IniDocument.h"
#include "sim/ModbusSlave.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace demo {
namespace {

// The served controller tells its modes apart by the rate alone.
void checkRates(const Product& product, int bootRate, int kernelRate) {
    // Zero and negative rates are refused along with clashes. With Modbus at 19200, a product with
    // the rates 19200 and 115200 fails on its boot rate, while 4800 and 38400 pass.
    if (bootRate <= 0 || kernelRate <= 0 || bootRate == kernelRate || bootRate == sim::modbusBaud ||
        kernelRate == sim::modbusBaud)
        throw std::runtime_error(std::string(product.korvalName) + ": the boot rate " + std::to_string(bootRate) +
                                 " and the kernel rate " + std::to_string(kernelRate) +
                                 " must differ from each other and from " + std::to_string(sim::modbusBaud));
}

sim::Mode0Setup mode0Of(const Processor& processor) {
    sim::Mode0Setup setup;
    setup.bootRate = processor.BIROMRate;
    setup.kernelRate = processor.KernelRate;
    setup.flashBase = static_cast<std::uint32_t>(processor.FlashBaseAddr);
    // From is passed on as an offset from flashBase, which is not added here.
    for (const Processor::Block& block : processor.Blocks)
        setup.blocks.push_back({static_cast<std::uint32_t>(block.From), static_cast<std::uint32_t>(block.Length)});
    return setup;
}

sim::Mode1Setup mode1Of(const Processor& processor) {
    sim::Mode1Setup setup;
    setup.bootRate = processor.BIROMRate;
    setup.kernelRate = processor.KernelRate;
    setup.flashBase = static_cast<std::uint32_t>(processor.FlashBaseAddr);
    // Unlike the blocks of mode 0, these bounds are addresses that already include the flash base.
    const std::pair<int, int> ranges[] = {{processor.MinFLASH, processor.MaxFLASH},
                                          {processor.MinFLASH1, processor.MaxFLASH1},
                                          {processor.MinFLASH2, processor.MaxFLASH2}};
    // An empty range is one the product does not use.
    for (const auto& [min, max] : ranges)
        if (max > min) setup.ranges.push_back({static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)});
    return setup;
}

std::vector<Product> catalogueProducts(const std::string& catalogue) {
    std::vector<Product> products;
    KELMO::XMLDoc doc;
    if (!doc.load(catalogue)) throw std::runtime_error("cannot read the catalogue");
    readCatalogue(doc.documentElement(), [&](const Product& product) { products.push_back(product); });
    return products;
}

} // namespace

void playProduct(sim::Controller& controller, const Product& product) {
    const Processor& processor = product.processor;
    switch (processor.DownloadMode) {
    case 0:
        checkRates(product, processor.BIROMRate, processor.KernelRate);
        controller.setMode0(mode0Of(processor));
        break;
    case 1:
        checkRates(product, processor.BIROMRate, processor.KernelRate);
        controller.setMode1(mode1Of(processor));
        break;
    // Mode 2 takes no rates from the processor, so there are none to check.
    case 2: controller.setMode2({}); break;
    default:
        throw std::runtime_error(std::string(product.korvalName) + ": download mode " + std::to_string(processor.DownloadMode) +
                                 " is not played");
    }
    // The 1 is the value the controller answers when register 0xFF41 is read.
    controller.setIdentity({product.korvalName, product.hwFamily, 1});
}

std::optional<Product> findProduct(const std::string& catalogue, const std::string& name) {
    const std::vector<Product> products = catalogueProducts(catalogue);
    const KELMO::Str wanted = KELMO::Str(name).toLower();
    // If two names differ only in case, the first in the catalogue wins.
    for (const Product& product : products)
        if (product.korvalName.toLower() == wanted) return product;
    return std::nullopt;
}

std::optional<std::string> savedProduct(const std::string& catalogue, const std::string& settings) {
    std::vector<std::string> offered;
    // Positions count enabled products only: with Alpha-0, a disabled Beta-1, Gamma-2 and Delta,
    // index 1 is Gamma-2.
    for (const Product& product : catalogueProducts(catalogue))
        if (product.enableSw) offered.push_back(product.korvalName);
    // Leaving here keeps front() below valid, and the settings are then not read at all.
    if (offered.empty()) return std::nullopt;
    KELMO::Lzrw file;
    file.load(settings);
    // Runs for plain settings as well as packed ones, so the parser gets text either way.
    file.decompress();
    const platform::IniDocument ini(std::string(file.begin(), file.end()));
    const std::optional<std::string> stored = ini.value("SETTINGS", "ProductType");
    // Read as the window reads it; a value it cannot use gives the first product.
    const int index = stored ? KELMO::StrToIntDef(*stored, -1) : -1;
    // A missing or non-numeric entry arrives as -1 and fails the first test; 3 with three products
    // offered fails the second.
    if (index >= 0 && static_cast<std::size_t>(index) < offered.size())
        return offered[static_cast<std::size_t>(index)];
    return offered.front();
}

} // namespace demo
