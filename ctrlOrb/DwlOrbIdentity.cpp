#include "DwlOrb.h"

#include "EngineLog.h"
#include "HwController.h"

namespace KELMO::CTRLORB {

bool DwlOrb::checkHwCompatibility(int comNumber) {
    // Read for the record only: the identity never stops a run.
    (void)param("HwName");
    (void)param("HwFamily");
    try {
        HwController controller(static_cast<unsigned>(comNumber));
        KELMO::Str name;
        KELMO::Str family;
        int value = -1;
        bool nameRead = false;
        bool familyRead = false;
        bool valueRead = false;
        int attempts = 0;
        bool done = false;
        while (!done && attempts < 5) {
            if (controller.open()) {
                if (!nameRead) {
                    name = controller.readHwName();
                    nameRead = name.size() > 2;
                }
                if (!familyRead) {
                    family = controller.readHwFamily();
                    familyRead = !family.empty();
                }
                if (!valueRead) {
                    value = controller.readHwValue();
                    valueRead = value != -1;
                }
                done = nameRead && familyRead && valueRead;
                if (!done) {
                    ++attempts;
                    engineSleep(20);
                }
                controller.close();
            } else {
                ++attempts;
                engineSleep(20);
            }
        }
        dwlControllerName = name;
        dwlHwFamily = family;
        dwlIdentityChecked.store(true);
    } catch (...) {
        // Nothing is published; the run goes on.
    }
    // Only a controller that answered is told as connected: a silent line, or a
    // port that would not open, leaves both texts empty.
    const KELMO::Str name = dwlControllerName.get();
    const KELMO::Str family = dwlHwFamily.get();
    if (name.empty() && family.empty())
        DWL_LOG("DwlOrb::checkHwCompatibility",
                "No controller answered the identity read on COM" + KELMO::Str(comNumber));
    else
        DWL_LOG("DwlOrb::checkHwCompatibility",
                "Controller connected: " + name + " (HwF: " + family + ")");
    return true;
}

} // namespace KELMO::CTRLORB
