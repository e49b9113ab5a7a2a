/*
 * Does the whole-number arithmetic behind the times of an operation, in 64 bits so that
 * intermediate products of int values do not overflow.
 */
#include "OperationTimes.h"

#include <algorithm>
#include <cstdio>
#include <limits>

int estimatedDuration(std::uint64_t programBytes, int kernelRate, int timeActiveReset) {
    const std::int64_t usefulRate = std::int64_t{kernelRate} * 60 / 100;
    // Each reset is cut to whole seconds before doubling: 1500 ms gives 2 * 1 + 5 = 7.
    std::int64_t seconds = 2 * (std::int64_t{timeActiveReset} / 1000) + 5;
    // At rate 115200 the useful rate is 69120, so 691200 bytes add 80 s.
    if (usefulRate > 0) seconds += static_cast<std::int64_t>(8 * programBytes / static_cast<std::uint64_t>(usefulRate));
    return static_cast<int>(std::clamp<std::int64_t>(seconds, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::int64_t remainingSeconds(int estimatedSeconds, int progress) {
    // An estimate of 101 s at progress 250 leaves 100 * 750 / 1000 = 75 s.
    const std::int64_t left = (std::int64_t{estimatedSeconds} - 1) * (1000 - std::int64_t{progress}) / 1000;
    return std::max<std::int64_t>(left, 0);
}

KELMO::Str timeOfDayText(std::int64_t seconds) {
    // Counts past a day wrap: 90061 becomes 3661, shown as "01:01:01".
    const std::int64_t ofDay = std::max<std::int64_t>(seconds, 0) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}
