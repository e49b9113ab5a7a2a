#include "DemoSet.h"

#include <string>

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
    const std::string product = std::to_string(productIndex);
    const std::string port = "COM" + std::to_string(demoComNumber);
    writeFile(path, "[SETTINGS]\r\nProductType=" + product +
                        "\r\nAction=0\r\nConnection=0\r\nCOMnum=" + port +
                        "\r\nUserProgramMode=0\r\nUseExistingFile=1\r\nBinaryFileIdx=0\r\n");
}

} // namespace demo
