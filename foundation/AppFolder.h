#pragma once

#include "Str.h"

namespace KELMO {

// The real folder of the running executable, ending in "/"; the data folders
// ("../Config/" and so on) are taken relative to it.
Str getAppDir();

// A path given relative to the program's folder appDir ("../Config/Fendra.ini"),
// with each leading "../" taken off the folder, so that the paths shown and
// reported name the data folders plainly ("/x/Config/Fendra.ini", not
// "/x/app/../Config/Fendra.ini"). The same file, as appDir holds no links.
Str appRelativePath(const Str& appDir, const Str& relative);

} // namespace KELMO
