#pragma once

#include "Str.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace KELMO {

// Attribute bits of a folder entry, as the listing compares them with a mask.
constexpr std::uint32_t attrHidden = 0x02;    // the name begins with "."
constexpr std::uint32_t attrDirectory = 0x10; // also a link to a folder
constexpr std::uint32_t attrArchive = 0x20;   // every entry that is not a folder
constexpr std::uint32_t attrAny = 0xFFFF;

// True when name matches the wildcard pattern: "*" any run of characters, "?" any
// one; ASCII letter case is ignored, and a final ".*" also matches names without
// a dot, so that "*.*" matches every name.
bool wildcardMatch(const Str& pattern, const Str& name);

// Names (without folder) of the entries of dir that match pattern and carry at
// least one bit of attrMask; never "." or "..". A missing or unreadable folder,
// or no match, gives the empty set.
std::set<Str> listDir(const Str& dir, const Str& pattern, std::uint32_t attrMask);

// One entry of a folder as a walk read it.
struct FolderEntry {
    Str name;
    std::uint32_t attributes; // attrDirectory or attrArchive, with attrHidden as listDir gives them
    bool link;                // a symbolic link, to a folder or not
};

// Calls visit(folder, entries) for every folder of the tree under dir, dir first,
// each folder path ending in "/", with the entries its one reading gave ("." and
// ".." never among them). Links to folders are followed, but a link back to a
// folder on the current path is not, so a loop of links ends. Only links are
// resolved: the work per entry read is fixed, however deep it lies (beyond the
// system's lookup of the folder's path).
void walkFolderTree(Str dir,
                    const std::function<void(const Str& folder, const std::vector<FolderEntry>& entries)>& visit);

// Full paths of the files matching pattern in the folders of the tree under dir
// that have no sub-folder: a folder with sub-folders contributes only what they
// give. Links to folders are followed, but a link back to a folder on the current
// path contributes nothing, so a loop of links ends.
std::set<Str> listFilesRecursive(Str dir, const Str& pattern);

} // namespace KELMO
