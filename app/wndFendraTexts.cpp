#include "wndFendraTexts.h"

// Constructed in this order, destroyed in reverse order.
KELMO::Str PROGRAM_NAME("Velmora");
KELMO::Str HWCONFIG_FILE("hwconfig.xml");
KELMO::Str INI_FILE("Fendra.ini");
#define WINDOW_MESSAGE(id, english) KELMO::Str id(english);
#define WINDOW_CAPTION(control, before, id, english, after)
#define WINDOW_HINT(control, id, english)
#define WINDOW_COLUMN(control, column, id, english)
#include "app/WindowTexts.def"
#undef WINDOW_MESSAGE
#undef WINDOW_CAPTION
#undef WINDOW_HINT
#undef WINDOW_COLUMN
KELMO::Str OEM_NAME("TOLVEK");

const KELMO::Str MAKER_SITE("www.tolvek.example");
