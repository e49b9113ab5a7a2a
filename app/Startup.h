#pragma once

#include "foundation/Str.h"

#include <functional>

class TfrmFendra;

// The start-up steps before the main form exists: the language from the user's
// settings, the translation database "../Language/Language.db" relative to
// appDir (English for a blank translation) and the common texts in that language.
void prepareLanguage(const KELMO::Str& appDir);

// The start-up steps after the main form exists, on the program's arguments
// (ProgramArguments.h): the command line either starts its operation (true: a
// command-line run, in the display mode of a fifth argument) or leaves an
// interactive run, with the file of a single argument preselected. A refused
// line of a production run ("-prod"), or one whose catalogue could not be
// read, ends at once with its report instead (true). decided hears which,
// before anything is started.
bool startCommandLine(TfrmFendra& form, const std::function<void(bool commandLine)>& decided = {});

// The program: the report of an earlier run cleared before anything else,
// start-up, the main window, the message loop, and the translation database
// closed at the end. The arguments are the program's own: Qt is given only the
// program's name. Every failure is shown; a production line's start that fails
// before its command line is decided (too few descriptors, the language, the
// window, Qt) writes "ERROR" and what failed into its report, and a production
// line with no display at all runs offscreen, its window never shown. The
// result is 0, or reportNotWrittenExitStatus when a production run's report
// could not be written.
int WinMain(int argc, char* argv[]);
