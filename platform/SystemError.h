#pragma once

#include <string>
#include <sys/types.h>
#include <system_error>

namespace platform {

// The system's error number as an error code, and as the text the system
// gives it ("Permission denied").
std::error_code systemError(int number);
std::string systemErrorText(int number);

// Why a file of this mode is not a regular file, as the rule for read files
// words it ("a FIFO, not a regular file"); no error for a regular file.
std::error_code notRegularFileError(mode_t mode);

} // namespace platform
