#include "UploadFile.h"

#include "platform/ReplacingFile.h"

namespace KELMO::CTRLORB {

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes) {
    KELMO::Str why;
    return writeFileWhole(path, bytes, why);
}

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes, KELMO::Str& why) {
    why = platform::ReplacingFile::writeWhole(path, bytes.data(), bytes.size());
    return why.empty();
}

KELMO::Str whyFileNotWritable(const KELMO::Str& path) {
    return platform::ReplacingFile::whyNotReplaceable(path);
}

} // namespace KELMO::CTRLORB
