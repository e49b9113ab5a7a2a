#pragma once

#include "foundation/Str.h"

#include <cstdint>

// The estimated duration of an operation in whole seconds: the transfer of
// programBytes at the kernel rate (60 % of it counted as useful; none when that
// gives no rate), two resets of timeActiveReset ms each, and 5 s more.
int estimatedDuration(std::uint64_t programBytes, int kernelRate, int timeActiveReset);

// The seconds still to go at a progress in per mille; never negative.
std::int64_t remainingSeconds(int estimatedSeconds, int progress);

// "hh:mm:ss" of the time of day that lies seconds after midnight; a negative
// count shows as midnight.
KELMO::Str timeOfDayText(std::int64_t seconds);
