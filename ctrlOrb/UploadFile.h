#pragma once

#include "foundation/Bytes.h"
#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// Writes the bytes as the whole content of the file at path through a
// temporary file beside it that is renamed at the end, so a failed write
// never leaves a truncated file under that name. false when anything failed.
bool writeFileWhole(const KELMO::Str& path, const bVect& bytes);

} // namespace KELMO::CTRLORB
