#pragma once

#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// Whether an operation of this download mode sends the application image: a
// download or a pages operation in modes 0 and 1 (both write the flash), a
// download in mode 2. The pages and the web site have rules of their own.
bool sendsApplicationImage(int op, int downloadMode);

// An image of 0 bytes is no application (a failed or truncated copy): sent as
// it stands, mode 0 would erase the chip and mode 1 the flash and report
// success. The window and the engine refuse it before anything reaches the
// controller, with this text naming the file.
KELMO::Str emptyApplicationText(const KELMO::Str& path);

} // namespace KELMO::CTRLORB
