#include "DemoSet.h"

#include <algorithm>

namespace demo {

void writeSettingsWhenAbsent(const std::filesystem::path& root) {
    const std::filesystem::path path = root / "Config" / "Fendra.ini";
    std::error_code ec;
    // The user's own choices, saved by the program over the demo's, are kept.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    // The window lists the enabled products in catalogue order; the demo's own starts on
    // its mode 0 product, on the port the demo controller serves.
    int productIndex = 0;
    for (const DemoProduct& product : demoProducts()) {
        if (!product.enabled) continue;
        if (product.downloadMode == 0) break;
        ++productIndex;
    }
    writeFile(path, "[SETTINGS]\r\n"
                    "ProductType=" + std::to_string(productIndex) + "\r\n"
                    "Action=0\r\n"
                    "Connection=0\r\n"
                    "COMnum=COM" + std::to_string(demoComNumber) + "\r\n"
                    "UserProgramMode=0\r\n"
                    "UseExistingFile=1\r\n"
                    "BinaryFileIdx=0\r\n");
}

} // namespace demo
