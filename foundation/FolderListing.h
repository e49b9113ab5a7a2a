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
    bool regular;             // a regular file, or a link to one
};

// Calls visit(folder, entries) for every folder of the tree under dir, dir first,
// each folder path ending in "/", with the entries its reading gave in byte
// order of their names ("." and ".." never among them). Each folder is opened
// from the one above it, so the work per folder does not grow with its depth.
// Every folder (the same device and inode) is visited once only. Links to
// folders are followed, but only after the whole tree below dir has been walked
// without them, so a folder of the tree is always visited under its own path,
// never under a link that leads there; a folder that only links reach is
// visited under the first route found, each folder's own sub-folders before its
// links, names in byte order, below a folder a link reached the same rule again.
// A loop of links ends. A folder that cannot be read, or whose path would be
// longer than the system opens, is visited with no entries.
void walkFolderTree(Str dir,
                    const std::function<void(const Str& folder, const std::vector<FolderEntry>& entries)>& visit);

// Full paths of the entries whose names match pattern (a wildcard, see
// wildcardMatch) in the folders of the tree under dir that have no sub-folder: a
// folder with sub-folders contributes only what they give. The folders are those
// walkFolderTree visits, so a folder gives its files once, under its own path
// where it lies in the tree, else under the first route of links that reaches it,
// and a link back to a folder of the tree contributes nothing.
std::set<Str> listFilesRecursive(Str dir, const Str& pattern);

} // namespace KELMO
