#pragma once

#include "foundation/Str.h"

#include <QString>

#include <optional>

// A file is the file named, byte for byte: a name keeps the bytes it was given
// (by the command line, the file list, the settings); the text a control shows
// for it is for reading only.

// The name a given text means: as given when a file of that name exists, else
// without a pair of double quotes around the whole of it (a name passed on
// with its quotes). A quote inside a name is part of the name.
KELMO::Str unquotedFileName(const KELMO::Str& given);

// The bytes of a path as a dialog shows it. A name that is not valid UTF-8 is
// shown with U+FFFD in place of its bytes; such a part is the one entry of its
// folder that shows so. Nothing when no entry, or more than one, shows so:
// that name cannot be told from the screen.
std::optional<KELMO::Str> pathOnDisk(const QString& shown);
