#pragma once

namespace platform {

// The decimal separator of the user's number format ("." when the process keeps the C locale).
char userDecimalSeparator();

} // namespace platform
