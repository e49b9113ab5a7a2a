#pragma once

#include "Str.h"

namespace KELMO {

class LanguageDB;

// The program's one translation database; null while none exists.
extern LanguageDB* languageDB;

// The text of a text id in the chosen language; the id itself while no database exists.
Str translate(const char* id);

} // namespace KELMO
