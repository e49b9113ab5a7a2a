#pragma once

#include "foundation/Str.h"

// The start-up steps before the main form exists: the language from the user's
// settings, the translation database "../Language/Language.db" relative to
// appDir (English for a blank translation) and the common texts in that language.
void prepareLanguage(const KELMO::Str& appDir);

// The program: start-up, the main window, the message loop, and the translation
// database closed at the end. Every failure is shown, and the result is always 0.
int WinMain(int argc, char* argv[]);
