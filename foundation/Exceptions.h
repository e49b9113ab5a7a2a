#pragma once

#include "Str.h"
#include "TraceLog.h"

#include <exception>
#include <string>

namespace KELMO {

// The system's exceptions carry only their message; the source position goes
// to the trace log, and only when the exception is constructed with logIt set.
class Excpt : public std::exception {
public:
    Excpt(const char* file, const char* function, int line, const Str& message, bool logIt);
    // The same arguments with the flag third and the line last would compile too,
    // each converted into the other: that order is refused.
    Excpt(const char* file, const char* function, bool logIt, const Str& message, int line) = delete;
    ~Excpt() override;
    const char* what() const noexcept override;

private:
    std::string message;
};

class LogExcpt : public Excpt {
public:
    using Excpt::Excpt;
    ~LogExcpt() override;
};

class RunTimeError : public LogExcpt {
public:
    using LogExcpt::LogExcpt;
    ~RunTimeError() override;
};

class DataError : public Excpt {
public:
    using Excpt::Excpt;
    ~DataError() override;
};

class DeviceError : public Excpt {
public:
    using Excpt::Excpt;
    ~DeviceError() override;
};

} // namespace KELMO

// One thrower per class: source file, "Class::member" and line are filled in,
// and the log flag is fixed by the class (Excpt lets the thrower choose).
#define THROW_EXCPT(message, logIt) \
    throw ::KELMO::Excpt(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message), (logIt))
#define THROW_LOG_EXCPT(message) \
    throw ::KELMO::LogExcpt(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message), true)
#define THROW_RUNTIME_ERROR(message) \
    throw ::KELMO::RunTimeError(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message), true)
#define THROW_DATA_ERROR(message) \
    throw ::KELMO::DataError(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message), false)
#define THROW_DEVICE_ERROR(message) \
    throw ::KELMO::DeviceError(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message), false)
