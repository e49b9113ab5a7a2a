#pragma once

#include "Str.h"

namespace KELMO {

// The suite's names that the catalogue, the window and the engine all read:
// the catalogue's element of a product's display name and the extension of
// application files.
extern const Str TAG_KORVAL_NAME;
extern const Str EXT_PXDB;

} // namespace KELMO
