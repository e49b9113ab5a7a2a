#include "ProductVersion.h"

namespace KELMO {

// Set by the build from the project's version, so there is no resource that could lack it.
UnicodeString getProductVersion() { return Str(FENDRA_PRODUCT_VERSION).toUnicodeString(); }

} // namespace KELMO
