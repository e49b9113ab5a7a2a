/*
 * Expands the header's table into the definitions of its texts.
 */
#include "EngineTexts.h"

namespace KELMO::CTRLORB {

#define KELMO_DEFINE_ENGINE_TEXT(id, text) KELMO::Str id{text};
KELMO_ENGINE_TEXTS(KELMO_DEFINE_ENGINE_TEXT)
#undef KELMO_DEFINE_ENGINE_TEXT

} // namespace KELMO::CTRLORB
