#include "DwlOrb.h"

#include "EngineLog.h"
#include "EngineTexts.h"

namespace KELMO::CTRLORB {

// Steps of the protocol families that this build does not carry yet. They end
// the run as a failure that says so; none may ever report success.
namespace {
[[noreturn]] void notAvailable(const char* function, const char* what) {
    DWL_DEVICE_ERROR(function, KELMO::Str("Not available in this version: ") + what);
}
} // namespace

bVect DwlOrb::dwlProgExtractFromController(bool) {
    engineSleep(50);
    dwlPhaseText = STR_MSG_START_READING_FLASH;
    // Download modes other than 1 and 2 have no upload: nothing is exchanged.
    bVect data;
    if (downloadMode == 1) data = extractMode1();
    if (downloadMode == 2) notAvailable("DwlOrb::dwlProgExtractFromController", "download mode 2 upload");
    engineSleep(10);
    return data;
}

} // namespace KELMO::CTRLORB
