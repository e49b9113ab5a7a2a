#pragma once

#include "Str.h"

namespace KELMO {

// Modal boxes with one OK button, shown by the installed presenter on the
// user-interface thread; without one the text goes to the trace log and stderr.
void showInfoBox(UnicodeString text); // caption "Info", no icon
void showInfo(UnicodeString text);
void showError(UnicodeString text);
void showWarning(UnicodeString text);

} // namespace KELMO
