#include "ExceptionDisplay.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Str.h"
#include "platform/PlatformError.h"

#include <exception>

void showCurrentException() noexcept {
    KELMO::Str message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (const platform::PlatformError& e) {
        message = e.message();
    } catch (...) {
    }
    try {
        KELMO::showError(message.toUnicodeString());
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}
