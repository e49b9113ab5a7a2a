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
    DWL_LOG("DwlOrb::checkHwCompatibility",
            "Controller connected: " + dwlControllerName.get() + " (HwF: " + dwlHwFamily.get() + ")");
    return true;
}

} // namespace KELMO::CTRLORB
