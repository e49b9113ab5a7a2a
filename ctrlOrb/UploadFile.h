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

// The check before an upload reads anything from the controller: "<file>:
// <reason>" for the first file it would write (the application at path, and in
// download mode 2 the pages file beside it) that writeFileWhole could not
// write; empty when every one could.
KELMO::Str unwritableUploadFile(const KELMO::Str& path, int downloadMode);

} // namespace KELMO::CTRLORB
