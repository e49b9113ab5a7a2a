#pragma once

#include <filesystem>

namespace platform {

// A runtime folder of the user's own, mode 0700, made when missing: "runtime"
// in the user's folder of this program (userConfigFolder), else, where that
// cannot be had (no home, or one the user may not write), "fendra-runtime-<uid>"
// in the temporary folder, named by the user's number so that no other user
// shares it, even one without a name. Empty when neither can be had: what is
// there and is not a folder of this user's alone (a link, a file, another
// owner, other rights) is left as it is.
std::filesystem::path privateRuntimeFolder();

// Where XDG_RUNTIME_DIR names no absolute path (unset, empty or relative,
// which the XDG rule ignores), it is set to privateRuntimeFolder, so that the
// libraries that look for a runtime folder neither make one in the temporary
// folder nor complain of its absence.
void provideRuntimeFolder();

} // namespace platform
