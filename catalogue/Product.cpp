/*
 * Builds a Product from one catalogue element: plain texts, paths with their separators converted,
 * flags with defaults, the processor and a description. A processor that cannot be loaded ends the
 * construction, so no half-read product reaches the caller.
 */
#include "Product.h"

#include "CataloguePath.h"

#include "foundation/ClassLibrary.h"
#include "foundation/Language.h"
#include "foundation/SuiteFormats.h"
#include "platform/PlatformError.h"

namespace {

KELMO::Str childText(const KELMO::XMLNode& node, const KELMO::Str& element) {
    return node.selectSingleNode(element).text();
}

// A flag element that is absent keeps the flag's default; one whose text is no
// whole number reads as the default too.
bool readFlag(const KELMO::XMLNode& node, const char* element, bool fallback) {
    const KELMO::XMLNode flag = node.selectSingleNode(element);
    if (!flag.node) return fallback;
    try {
        // Any whole number but 0 switches the flag on, so 2 counts as true.
        return KELMO::StrToInt(flag.text()) != 0;
    } catch (const platform::PlatformError&) {
        return fallback;
    }
}

} // namespace

Product::Product(const KELMO::XMLNode& node) {
    name = childText(node, "NAME");
    korvalName = childText(node, KELMO::TAG_KORVAL_NAME);
    const KELMO::Str desc = childText(node, "DESC");
    const KELMO::Str langId = childText(node, "DESC_LANG_ID");
    fwDirName = catalogueFilePath(childText(node, "FW_DIR_NAME"));
    imgFile = catalogueFilePath(childText(node, "IMG_FILE"));
    hwFamily = childText(node, "HW_FAMILY");
    bmsCopla = readFlag(node, "BMS_COPLA", false);
    ethernet = readFlag(node, "ETHERNET", false);
    enableSw = readFlag(node, "ENABLE_SW", true);
    processor.load(node.selectSingleNode("PROCESSOR"));

    // An id without a translation comes back unchanged, so a result equal to the id means none was
    // found and the catalogue's own DESC is used.
    const KELMO::Str translation = KELMO::translate(langId.c_str());
    description = !translation.empty() && translation != langId ? translation : desc;
}
