#include "UploadFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace KELMO::CTRLORB {

namespace {

// Creates a temporary file beside path that did not exist before ("x" mode),
// so that a file of the user's that happens to bear the name is never
// overwritten or renamed away.
std::FILE* createTemporary(const KELMO::Str& path, KELMO::Str& temporary) {
    for (int n = 0; n < 100; ++n) {
        temporary = path + ".part";
        if (n > 0) temporary += n;
        errno = 0;
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

} // namespace

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes) {
    KELMO::Str temporary;
    std::FILE* file = createTemporary(path, temporary);
    if (!file) return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    std::error_code ec;
    if (written) std::filesystem::rename(temporary.c_str(), path.c_str(), ec);
    if (!written || ec) {
        std::filesystem::remove(temporary.c_str(), ec);
        return false;
    }
    return true;
}

} // namespace KELMO::CTRLORB
