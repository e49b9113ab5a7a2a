#pragma once

#include "foundation/Str.h"

namespace KELMO {

// The program's common texts, one global per entry of texts/CommonTexts.def, named
// by its text id. Read-only for everyone but translateCommonTexts, which runs once
// at start-up before any other thread exists: readers on any thread need no lock.
#define COMMON_TEXT(id, english) extern const Str& id;
#define COMMON_TEXT_LABEL(id, english, from) extern const Str& id;
#define COMMON_TEXT_NO_ID(name, english) extern const Str& name;
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID

// Replaces every keyed text by translate of its id, then builds the two labels.
// Call once, right after createLanguageDB.
void translateCommonTexts();

} // namespace KELMO
