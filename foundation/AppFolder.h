#pragma once

#include "Str.h"

namespace KELMO {

// The real folder of the running executable, ending in "/"; the data folders
// ("../Config/" and so on) are taken relative to it.
Str getAppDir();

} // namespace KELMO
