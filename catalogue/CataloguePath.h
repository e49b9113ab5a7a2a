#pragma once

#include "foundation/Str.h"

#include <algorithm>

// The catalogue writes its paths with "\" between folders; here they use "/".
inline KELMO::Str catalogueFilePath(KELMO::Str path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
