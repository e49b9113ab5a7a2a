/*
 * Takes the decimal point from the C locale; an empty or multi-byte one gives '.'.
 */
#include "NumberFormat.h"

#include <clocale>

namespace platform {

char userDecimalSeparator() {
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions ? conventions->decimal_point : nullptr;
    return point && point[0] && !point[1] ? point[0] : '.';
}

} // namespace platform
