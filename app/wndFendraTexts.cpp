#include "wndFendraTexts.h"

// Constructed in this order, destroyed in reverse order.
KELMO::Str PROGRAM_NAME("Velmora");
KELMO::Str HWCONFIG_FILE("hwconfig.xml");
KELMO::Str INI_FILE("Fendra.ini");
#define WINDOW_MESSAGE(id, english) KELMO::Str id(english);
#include "app/WindowTexts.def"
KELMO::Str OEM_NAME("TOLVEK");

const KELMO::Str MAKER_SITE("www.tolvek.example");
// Shown, untranslated, while an aborted operation has not ended yet.
const KELMO::Str MSG_WAITING_FOR_ABORT("Waiting for trasmission abort (this takes a few seconds) ...");
