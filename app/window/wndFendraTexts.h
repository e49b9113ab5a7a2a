#pragma once

#include "foundation/Str.h"

// The texts of the main window's unit. The messages start in English and take
// their translation once, when the window applies its texts; the others are
// never translated.
extern KELMO::Str PROGRAM_NAME;
extern KELMO::Str HWCONFIG_FILE;
extern KELMO::Str INI_FILE;
#define WINDOW_MESSAGE(id, english) extern KELMO::Str id;
#include "app/window/WindowTexts.def"
extern KELMO::Str OEM_NAME;

// The maker's web address shown and opened by the footer link.
extern const KELMO::Str MAKER_SITE;
// The warning of an abort request, shown until the aborted operation has ended.
extern const KELMO::Str MSG_WAITING_FOR_ABORT;
// The refusal of a dialog's choice whose bytes cannot be told from the name it shows.
extern const KELMO::Str MSG_UNUSABLE_NAME;

// The refusals of a chosen application file, as the window shows them.
KELMO::Str missingFileMessage();
KELMO::Str wrongExtensionMessage();
// The refusal of an upload whose file cannot be written ("<file>: <reason>"):
// the engine's own text, as its write would fail with it after the whole read.
KELMO::Str uploadRefusalMessage(const KELMO::Str& unwritable);
