/*
 * Defines the string constants once, for the includers of the header.
 */
#include "SuiteFormats.h"

namespace KELMO {

const Str TAG_KORVAL_NAME{"KORVAL_NAME"};
const Str EXT_PXDB{".pxdb"};

} // namespace KELMO
