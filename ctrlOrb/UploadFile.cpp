/*
 * Replaces files as a whole and finds out beforehand which file of an upload could not be written.
 */
#include "UploadFile.h"

#include "foundation/ClassLibrary.h"
#include "SuiteConstants.h"

#include "platform/ReplacingFile.h"

#include <vector>

namespace KELMO::CTRLORB {

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes) {
    KELMO::Str why;
    return writeFileWhole(path, bytes, why);
}

bool writeFileWhole(const KELMO::Str& path, const bVect& bytes, KELMO::Str& why) {
    // An empty text from writeWhole means success, so why is overwritten in either case.
    why = platform::ReplacingFile::writeWhole(path, bytes.data(), bytes.size());
    return why.empty();
}

KELMO::Str unwritableUploadFile(const KELMO::Str& path, int downloadMode) {
    std::vector<KELMO::Str> files{path};
    // For app.pxdb in mode 2, app.pxde is checked as well.
    if (downloadMode == 2) files.push_back(ChangeFileExt(path, EXT_PXDE));
    for (const KELMO::Str& file : files)
        if (const KELMO::Str why = platform::ReplacingFile::whyNotReplaceable(file); !why.empty())
            return file + ": " + why;
    return {};
}

} // namespace KELMO::CTRLORB
