#include "DemoProduct.h"

#include "catalogue/Catalogue.h"
#include "foundation/Xml.h"
#include "sim/ModbusSlave.h"

#include <stdexcept>
#include <string>

namespace demo {
namespace {

// The served controller tells its modes apart by the rate alone.
void checkRates(const Product& product, int bootRate, int kernelRate) {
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
    for (const Processor::Block& block : processor.Blocks)
        setup.blocks.push_back({static_cast<std::uint32_t>(block.From), static_cast<std::uint32_t>(block.Length)});
    return setup;
}

sim::Mode1Setup mode1Of(const Processor& processor) {
    sim::Mode1Setup setup;
    setup.bootRate = processor.BIROMRate;
    setup.kernelRate = processor.KernelRate;
    setup.flashBase = static_cast<std::uint32_t>(processor.FlashBaseAddr);
    const std::pair<int, int> ranges[] = {{processor.MinFLASH, processor.MaxFLASH},
                                          {processor.MinFLASH1, processor.MaxFLASH1},
                                          {processor.MinFLASH2, processor.MaxFLASH2}};
    // An empty range is one the product does not use.
    for (const auto& [min, max] : ranges)
        if (max > min) setup.ranges.push_back({static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)});
    return setup;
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
    case 2: controller.setMode2({}); break;
    default:
        throw std::runtime_error(std::string(product.korvalName) + ": download mode " + std::to_string(processor.DownloadMode) +
                                 " is not played");
    }
    controller.setIdentity({product.korvalName, product.hwFamily, 1});
}

std::optional<Product> findProduct(const std::string& catalogue, const std::string& name) {
    std::vector<Product> products;
    KELMO::XMLDoc doc;
    if (!doc.load(catalogue)) throw std::runtime_error("cannot read the catalogue");
    readCatalogue(doc.documentElement(), [&](const Product& product) { products.push_back(product); });
    const KELMO::Str wanted = KELMO::Str(name).toLower();
    for (const Product& product : products)
        if (product.korvalName.toLower() == wanted) return product;
    return std::nullopt;
}

} // namespace demo
