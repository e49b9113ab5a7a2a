#include "UploadFile.h"

#include "platform/ReplacingFile.h"

#include <cstdio>

namespace KELMO::CTRLORB {

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes) {
    platform::ReplacingFile file(path);
    if (!file.stream()) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return false;
    return file.commit();
}

} // namespace KELMO::CTRLORB
