#pragma once

// Shows the exception being handled as the class library's default handler
// does: an error box with its message (the empty text for an exception that
// carries none). Call only inside a catch block.
void showCurrentException() noexcept;
