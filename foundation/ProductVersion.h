#pragma once

#include "Str.h"

namespace KELMO {

// The product version of this build, e.g. "3.14.1.0".
UnicodeString getProductVersion();

} // namespace KELMO
