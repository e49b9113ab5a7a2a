#pragma once

#include "foundation/Str.h"

#include <set>

// Full paths of a product's application files: the files named "*.bin" or
// "*.pxdb" (letter case ignored, as the folder search does) that are regular
// files, in folder and in its sub-folders at any depth. Each path is folder, a
// "/" when folder does not end in one, and the path below it. Links are followed,
// but each folder is listed once: where links reach it by several routes, under
// the first route of the walk (a folder's own sub-folders before its links, names
// in byte order), so a loop of links ends. A missing folder gives none. The walk
// is the foundation's (walkFolderTree): its time grows with the number of
// folders, not with their depth.
std::set<KELMO::Str> listApplicationFiles(const KELMO::Str& folder);

// The version a listed file belongs to: the name of the first folder below folder
// on its path, or the file's own name when it lies directly in folder.
KELMO::Str applicationFileVersion(const KELMO::Str& folder, const KELMO::Str& path);
