#pragma once

#include "foundation/Exceptions.h"
#include "foundation/Str.h"
#include "foundation/TraceLog.h"

// The engine's trace lines and exceptions name the source file they come from
// (the trace log keeps its name with the extension, as for every other writer)
// and the member as the user-facing function, whatever file holds the code.
#define DWL_LOG(function, message) ::KELMO::log(__FILE__, (function), __LINE__, ::KELMO::Str(message).c_str())
#define DWL_RUNTIME_ERROR(function, message) \
    throw ::KELMO::RunTimeError(__FILE__, (function), __LINE__, (message), true)
#define DWL_DEVICE_ERROR(function, message) \
    throw ::KELMO::DeviceError(__FILE__, (function), __LINE__, (message), false)
