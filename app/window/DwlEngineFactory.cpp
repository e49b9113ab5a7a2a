/*
 * Routes each start of an operation through one process-wide function object, and builds the real
 * engine itself when that object is empty.
 */
#include "DwlEngineFactory.h"

#include "ctrlOrb/DwlOrb.h"

namespace {

DwlEngineFactory& replacement() {
    // Built on first use, so a factory can be installed even while other static objects are still
    // being initialised.
    static DwlEngineFactory factory;
    return factory;
}

} // namespace

void createDwlEngine(const KELMO::Str& comPort, const bVect& kernelImage, const bVect& programImage,
                     const KELMO::CTRLORB::DwlParams& params, int op) {
    if (replacement()) {
        replacement()(comPort, kernelImage, programImage, params, op);
        return;
    }
    new KELMO::CTRLORB::DwlOrb(comPort, kernelImage, programImage, params, op, false);
}

void setDwlEngineFactory(DwlEngineFactory factory) {
    replacement() = std::move(factory);
}
