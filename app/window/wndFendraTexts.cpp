#include "wndFendraTexts.h"

#include "ctrlOrb/SuiteConstants.h"
#include "foundation/Language.h"
#include "texts/Commonlangstr.h"

// Constructed in this order, destroyed in reverse order.
KELMO::Str PROGRAM_NAME("Velmora");
KELMO::Str HWCONFIG_FILE("hwconfig.xml");
KELMO::Str INI_FILE("Fendra.ini");
#define WINDOW_MESSAGE(id, english) KELMO::Str id(english);
#include "app/window/WindowTexts.def"
KELMO::Str OEM_NAME("TOLVEK");

const KELMO::Str MAKER_SITE("www.tolvek.example");
// Shown, untranslated, while an aborted operation has not ended yet.
const KELMO::Str MSG_WAITING_FOR_ABORT("Waiting for trasmission abort (this takes a few seconds) ...");
// Shown, untranslated, before the name a dialog showed, when no one file has that name.
const KELMO::Str MSG_UNUSABLE_NAME("The chosen name cannot be used!\nThe dialog does not show its "
                                   "bytes as they are: rename the file or choose another.");

KELMO::Str missingFileMessage() {
    return KELMO::STR_MSG_FILE_NOT_FOUND + "!\n" + STR_MSG_SELECT_AN_EXISTING_FILE + ".";
}

KELMO::Str uploadRefusalMessage(const KELMO::Str& unwritable) {
    return KELMO::translate("STR_MSG_UPLOADING_ERROR") + ": " + unwritable;
}

KELMO::Str wrongExtensionMessage() {
    using namespace KELMO::CTRLORB;
    const KELMO::Str& onlyThese =
        SUITE_NAME == SUITE_NAME_ORDANO ? STR_MSG_USE_ONLY_BIN_T407K_FILE : STR_MSG_USE_ONLY_BIN_PXDB_FILE;
    return STR_MSG_FILE_EXTENSION_NOT_COMPATIBLE + "!\n" + onlyThese + ".";
}
