/*
 * Turns text parameters into a flag and a programming-line type.
 */
#include "DwlTypes.h"

#include <cstdint>
#include <cstdlib>

namespace KELMO::CTRLORB {

bool readFlag(const KELMO::Str& value) { return std::atol(value.c_str()) != 0; }

int programmingLineType(DwlParams& params, int downloadMode) {
    // Subscripting adds a missing key, with an empty value, to the caller's map.
    const auto user = static_cast<std::int16_t>(params["UserProgramMode"].toInt());
    const auto product = static_cast<std::int16_t>(params["PrgModeNumLine"].toInt());
    int type;
    switch (user) {
    case PRG_MODE_DTR: type = 1; break;
    case PRG_MODE_DTR_RTS: type = 2; break;
    case PRG_MODE_MANUAL: type = 0; break;
    // PRG_MODE_AUTO and unlisted values fall back to the product's number: user 0 with product 2
    // gives 2 in download mode 1.
    default: type = product; break;
    }
    return downloadMode == 1 ? type : 0;
}

} // namespace KELMO::CTRLORB
