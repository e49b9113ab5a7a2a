/*
 * Gives the four box calls one shared route: each passes its message kind and a fixed label to
 * present, where an installed presenter receives only kind and text, so the label matters just for
 * the fallback.
 */
#include "MessageBoxes.h"

#include "TraceLog.h"
#include "platform/MessagePresenter.h"

#include <cstdio>

namespace KELMO {
namespace {

void present(platform::MessageKind kind, const char* label, const UnicodeString& text) {
    if (const auto presenter = platform::messagePresenter()) {
        presenter(kind, text);
        return;
    }
    // The fallback needs bytes, so the UTF-16 text goes through Str's code page conversion.
    const Str narrow(text);
    log(__FILE__, label, __LINE__, narrow.c_str());
    std::fprintf(stderr, "%s: %s\n", label, narrow.c_str());
}

} // namespace

void showInfoBox(UnicodeString text) { present(platform::MessageKind::InfoBox, "Info", text); }
void showInfo(UnicodeString text) { present(platform::MessageKind::Information, "Information", text); }
void showError(UnicodeString text) { present(platform::MessageKind::Error, "Error", text); }
void showWarning(UnicodeString text) { present(platform::MessageKind::Warning, "Warning", text); }

} // namespace KELMO
