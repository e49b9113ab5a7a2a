#pragma once

#include "ExceptionDisplay.h"

// Runs a user event so that no exception leaves it into Qt: it is shown as the
// class library's default handler shows it.
template <typename Event> void guardedEvent(Event&& event) noexcept {
    try {
        event();
    } catch (...) {
        showCurrentException();
    }
}
