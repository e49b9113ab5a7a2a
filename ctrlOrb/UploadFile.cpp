#include "UploadFile.h"

#include <cstdio>
#include <filesystem>

namespace KELMO::CTRLORB {

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes) {
    const KELMO::Str temporary = path + ".part";
    bool written = false;
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
    }
    std::error_code ec;
    if (written) std::filesystem::rename(temporary.c_str(), path.c_str(), ec);
    if (!written || ec) {
        std::filesystem::remove(temporary.c_str(), ec);
        return false;
    }
    return true;
}

} // namespace KELMO::CTRLORB
