#pragma once

#include "foundation/Str.h"

// The message of the exception being handled: a standard exception's text, or
// the reason a platform service gave; empty for an exception that carries
// none. Call only inside a catch block.
KELMO::Str currentExceptionText() noexcept;

// Shows the exception being handled as the class library's default handler
// does: an error box with its message (the empty text for an exception that
// carries none). Call only inside a catch block.
void showCurrentException() noexcept;
