#pragma once

#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// Whether an operation of this download mode sends the application image: a
// download or a pages operation in modes 0 and 1 (both write the flash), a
// download in mode 2. The pages and the web site have rules of their own.
bool sendsApplicationImage(int op, int downloadMode);

// Whether an operation of this download mode loads the kernel into the
// controller: one that writes the flash in modes 0 and 1, and a mode 1 upload,
// which reads it through the kernel. A kernel of 0 bytes is no kernel: the
// window and the engine refuse it as one that cannot be read, before the port opens.
bool loadsKernel(int op, int downloadMode);

// An image of 0 bytes is no application (a failed or truncated copy): sent as
// it stands, mode 0 would erase the chip and mode 1 the flash and report
// success. The window and the engine refuse it before anything reaches the
// controller, with this text naming the file.
KELMO::Str emptyApplicationText(const KELMO::Str& path);

} // namespace KELMO::CTRLORB
