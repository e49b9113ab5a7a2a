/*
 * Turns the exception being handled into text by rethrowing it and sorting it by type, and passes
 * that text to the foundation's error box.
 */
#include "ExceptionDisplay.h"

#include "foundation/MessageBoxes.h"
#include "platform/PlatformError.h"

#include <exception>

KELMO::Str currentExceptionText() noexcept {
    try {
        // With no exception being handled, a bare throw calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const platform::PlatformError& e) {
        return e.message();
    } catch (...) {
        return KELMO::Str();
    }
}

void showCurrentException() noexcept {
    const KELMO::Str message = currentExceptionText();
    try {
        KELMO::showError(message.toUnicodeString());
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}
