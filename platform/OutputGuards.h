#pragma once

namespace platform {

// A write that fails ends in an error, never in the end of the process, and
// text for a closed standard stream is lost, never written elsewhere:
// - the signals of a write past the file size limit (SIGXFSZ) and of a write
//   into a pipe whose reader is gone (SIGPIPE) are ignored, so the write fails
//   with "File too large" or "Broken pipe" and the program goes on to report
//   what happened;
// - a standard input, output or error the program was started without is
//   opened on /dev/null, so that the next file the program opens does not take
//   its number and receive what is meant for it.
// Called first thing at start-up.
void guardOutput();

} // namespace platform
