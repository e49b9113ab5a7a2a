#pragma once

#include "foundation/Bytes.h"
#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// Writes the bytes as the whole content of the file at path by the rule for
// replaced files (platform/ReplacingFile.h): through a temporary file beside it
// where the folder allows it, so a failed write never leaves a truncated file
// under that name, else in place; a file the user may not write is never
// replaced. false when anything failed, with the reason in why.
bool writeFileWhole(const KELMO::Str& path, const bVect& bytes);
bool writeFileWhole(const KELMO::Str& path, const bVect& bytes, KELMO::Str& why);

// The check before anything is read for the file: why writeFileWhole could not
// write it, or empty when it could.
KELMO::Str whyFileNotWritable(const KELMO::Str& path);

} // namespace KELMO::CTRLORB
