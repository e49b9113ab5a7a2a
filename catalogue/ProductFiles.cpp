#include "ProductFiles.h"

#include "foundation/ClassLibrary.h"
#include "foundation/FolderListing.h"
#include "foundation/SuiteFormats.h"

namespace {

bool isApplicationFileName(const KELMO::Str& name) {
    return KELMO::wildcardMatch("*.bin", name) || KELMO::wildcardMatch("*" + KELMO::EXT_PXDB, name);
}

} // namespace

std::set<KELMO::Str> listApplicationFiles(const KELMO::Str& folder) {
    std::set<KELMO::Str> found;
    // The foundation's walk: each folder visited once and opened from the one above, so deep trees cost no
    // more per folder; the reading says which entries are regular files.
    KELMO::walkFolderTree(folder, [&found](const KELMO::Str& dir, const std::vector<KELMO::FolderEntry>& entries) {
        for (const KELMO::FolderEntry& entry : entries)
            if (entry.regular && isApplicationFileName(entry.name)) found.insert(dir + entry.name);
    });
    return found;
}

KELMO::Str applicationFileVersion(const KELMO::Str& folder, const KELMO::Str& path) {
    const KELMO::Str top = KELMO::IncludeTrailingPathDelimiter(folder);
    const KELMO::Str below =
        path.compare(0, top.size(), top) == 0 ? KELMO::Str(path.substr(top.size())) : path;
    const std::size_t slash = below.find('/');
    return slash == KELMO::Str::npos ? below : KELMO::Str(below.substr(0, slash));
}
