#pragma once

#include <functional>
#include <string>

namespace KELMO {

// Appends one tab-separated line to the trace log beside the executable; the
// first call of a process writes the header block first. Never throws.
void log(const char* file, const char* function, int line, const char* message);

// The function's name for the trace log out of the compiler's pretty function
// name: "Class::member" for a member function, the plain name for a free one,
// and a lambda's enclosing function for the lambda.
std::string functionLabel(const char* prettyFunction);

// Where the trace log goes; an empty path restores the executable's path + ".log".
void setLogFile(const std::string& path);
// Makes the next call write a header block again, as at the start of a run.
void resetLogHeader();
// Called once per run with the first call of log (the system's default sound); does nothing by default.
void setLogBeep(std::function<void()> beep);

} // namespace KELMO

#define KELMO_FUNCTION (::KELMO::functionLabel(__PRETTY_FUNCTION__))
#define KELMO_LOG(message) ::KELMO::log(__FILE__, KELMO_FUNCTION.c_str(), __LINE__, (message))
