#include "Language.h"

namespace KELMO {

LanguageDB* languageDB = nullptr;

Str translate(const char* id) {
    // Until the translation database is created every text shows its own id.
    return Str(id);
}

} // namespace KELMO
