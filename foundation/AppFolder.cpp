#include "AppFolder.h"

#include <climits>
#include <cstdlib>

namespace KELMO {

Str getAppDir() {
    char resolved[PATH_MAX];
    if (!::realpath("/proc/self/exe", resolved)) return Str();
    Str path(resolved);
    const std::size_t slash = path.rfind('/');
    return slash == Str::npos ? Str() : Str(path.substr(0, slash + 1));
}

Str appRelativePath(const Str& appDir, const Str& relative) {
    std::string folder = appDir;
    std::string rest = relative;
    // The folder ends in "/"; its parent ends at the "/" before its last name.
    while (rest.compare(0, 3, "../") == 0 && folder.size() >= 2) {
        const std::size_t slash = folder.rfind('/', folder.size() - 2);
        if (slash == std::string::npos) break;
        folder.resize(slash + 1);
        rest.erase(0, 3);
    }
    return Str(folder + rest);
}

} // namespace KELMO
