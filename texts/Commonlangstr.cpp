#include "Commonlangstr.h"

#include "SuiteTexts.h"

#include "foundation/Language.h"

namespace KELMO {
namespace {

// The texts themselves, built with their English text in list order before the
// program's entry runs; everyone else sees them through the const references below.
namespace store {
#define COMMON_TEXT(id, english) Str id(english);
#define COMMON_TEXT_LABEL(id, english, from) Str id(english);
#define COMMON_TEXT_NO_ID(name, english) Str name(english);
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
} // namespace store

constexpr int keyedCount = 0
#define COMMON_TEXT(id, english) +1
#define COMMON_TEXT_LABEL(id, english, from)
#define COMMON_TEXT_NO_ID(name, english)
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
    ;
static_assert(keyedCount == 827, "the translation database expects 827 keyed texts");

constexpr int unkeyedCount = 0
#define COMMON_TEXT(id, english)
#define COMMON_TEXT_LABEL(id, english, from) +1000
#define COMMON_TEXT_NO_ID(name, english) +1
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
    ;
static_assert(unkeyedCount == 2 * 1000 + 148, "2 labels and 148 texts without id");

} // namespace

#define COMMON_TEXT(id, english) const Str& id = store::id;
#define COMMON_TEXT_LABEL(id, english, from) const Str& id = store::id;
#define COMMON_TEXT_NO_ID(name, english) const Str& name = store::name;
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID

// The suite's texts have no reader; this reference makes every program that has
// the common texts carry them too.
extern const void* const keepSuiteTexts;
const void* const keepSuiteTexts = &suite::codeGen::fileMap;

void translateCommonTexts() {
    // Whatever translate returns is taken, the id itself included.
#define COMMON_TEXT(id, english) store::id = translate(#id);
#define COMMON_TEXT_LABEL(id, english, from)
#define COMMON_TEXT_NO_ID(name, english)
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID

    // The labels follow their sources' translations.
#define COMMON_TEXT(id, english)
#define COMMON_TEXT_LABEL(id, english, from) store::id = store::from + ": ";
#define COMMON_TEXT_NO_ID(name, english)
#include "texts/CommonTexts.def"
#undef COMMON_TEXT
#undef COMMON_TEXT_LABEL
#undef COMMON_TEXT_NO_ID
}

} // namespace KELMO
