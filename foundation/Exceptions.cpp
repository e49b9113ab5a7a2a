/*
 * Implements the exception base, which keeps its own copy of the message.
 */
#include "Exceptions.h"

namespace KELMO {

Excpt::Excpt(const char* file, const char* function, int line, const Str& text, bool logIt) : message(text) {
    if (logIt) log(file, function, line, message.c_str());
}

Excpt::~Excpt() = default;

// The pointer is valid only while this exception object lives.
const char* Excpt::what() const noexcept { return message.c_str(); }

LogExcpt::~LogExcpt() = default;
RunTimeError::~RunTimeError() = default;
DataError::~DataError() = default;
DeviceError::~DeviceError() = default;

} // namespace KELMO
