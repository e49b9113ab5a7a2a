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

} // namespace KELMO
