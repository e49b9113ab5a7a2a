#pragma once

#include "foundation/Str.h"

#include <set>

// Full paths of a product's application files: the files named "*.bin" or
// "*.pxdb" (letter case ignored, as the folder search does) that are regular
// files, in folder and in its sub-folders at any depth. Each path is folder, a
// "/" when folder does not end in one, and the path below it. Links are followed,
// but each folder is listed once, and a folder below folder always under its own
// path: links are followed only after the whole tree has been walked without
// them, so a version folder is listed under its own name, never under a link to
// it (such as 1.1/latest -> ../1.2). A folder outside that only links reach is
// listed under the first route found; a loop of links ends. A missing folder
// gives none. The walk is the foundation's (walkFolderTree): its time grows with
// the number of folders, not with their depth.
std::set<KELMO::Str> listApplicationFiles(const KELMO::Str& folder);

// The version a listed file belongs to: the name of the first folder below folder
// on its path, or the file's own name when it lies directly in folder.
KELMO::Str applicationFileVersion(const KELMO::Str& folder, const KELMO::Str& path);
