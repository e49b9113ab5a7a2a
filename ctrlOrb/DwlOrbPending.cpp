#include "DwlOrb.h"

#include "EngineLog.h"

namespace KELMO::CTRLORB {

// Steps of the protocol families that this build does not carry yet. They end
// the run as a failure that says so; none may ever report success.
namespace {
[[noreturn]] void notAvailable(const char* function, const char* what) {
    DWL_DEVICE_ERROR(function, KELMO::Str("Not available in this version: ") + what);
}
} // namespace

void DwlOrb::dwlKernelMode1() { notAvailable("DwlOrb::dwlKernelMode1", "download mode 1 kernel load"); }

void DwlOrb::dwlProgMode1() { notAvailable("DwlOrb::dwlProgMode1", "download mode 1 flash programming"); }

void DwlOrb::checkFlashWithProgDwl_Mode1() {
    notAvailable("DwlOrb::checkFlashWithProgDwl_Mode1", "download mode 1 flash check");
}

bVect DwlOrb::dwlProgExtractFromController(bool) {
    // Download modes other than 1 and 2 have no upload: nothing is exchanged.
    if (downloadMode != 1 && downloadMode != 2) return {};
    notAvailable("DwlOrb::dwlProgExtractFromController", "upload");
}

bool DwlOrb::formatWebDrive() { notAvailable("DwlOrb::formatWebDrive", "web site erase"); }

bool DwlOrb::dwlWebSingleFile() { notAvailable("DwlOrb::dwlWebSingleFile", "web file transfer"); }

bool DwlOrb::dwlWebSite() { notAvailable("DwlOrb::dwlWebSite", "web site transfer"); }

} // namespace KELMO::CTRLORB
