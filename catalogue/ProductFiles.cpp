#include "ProductFiles.h"

#include "ctrlOrb/SuiteConstants.h"
#include "foundation/FileExists.h"
#include "foundation/FolderListing.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

KELMO::Str withSlash(const KELMO::Str& dir) {
    return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

// onPath: the real folders from the top down to dir, so that a link back up is seen.
void collect(const KELMO::Str& dir, std::vector<fs::path>& onPath, std::set<KELMO::Str>& found) {
    for (const KELMO::Str& pattern : {KELMO::Str("*.bin"), "*" + KELMO::CTRLORB::EXT_PXDB})
        for (const KELMO::Str& name : KELMO::listDir(dir, pattern, KELMO::attrArchive))
            if (KELMO::fileExists(dir + name)) found.insert(dir + name);

    for (const KELMO::Str& name : KELMO::listDir(dir, "*.*", KELMO::attrDirectory)) {
        const KELMO::Str subDir = dir + name + "/";
        std::error_code ec;
        const fs::path real = fs::canonical(fs::path(static_cast<const std::string&>(subDir)), ec);
        if (ec) continue;
        bool seen = false;
        for (const fs::path& p : onPath)
            seen = seen || p == real;
        if (seen) continue;
        onPath.push_back(real);
        collect(subDir, onPath, found);
        onPath.pop_back();
    }
}

} // namespace

std::set<KELMO::Str> listApplicationFiles(const KELMO::Str& folder) {
    std::set<KELMO::Str> found;
    const KELMO::Str top = withSlash(folder);
    std::vector<fs::path> onPath;
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(static_cast<const std::string&>(top)), ec);
    if (ec) return found;
    onPath.push_back(real);
    collect(top, onPath, found);
    return found;
}

KELMO::Str applicationFileVersion(const KELMO::Str& folder, const KELMO::Str& path) {
    const KELMO::Str top = withSlash(folder);
    const KELMO::Str below =
        path.compare(0, top.size(), top) == 0 ? KELMO::Str(path.substr(top.size())) : path;
    const std::size_t slash = below.find('/');
    return slash == KELMO::Str::npos ? below : KELMO::Str(below.substr(0, slash));
}
