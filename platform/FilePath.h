#pragma once

#include <string>

namespace platform {

// The folder of a path as its bytes give it: "." for a bare name, "/" at the root.
std::string folderOf(const std::string& path);

// Follows every link on the path, as the system would when it opens the path,
// to the file it names, which need not exist yet (its folder must), so that the
// file is written or removed and the links stay. 0, or the error: ELOOP for a
// loop, as the system counts it; EACCES ("Permission denied") for a link in a
// sticky folder that everyone may write, owned by neither this user nor the
// folder's owner. That link could point a file this program writes at any file
// of the user's, root's included: the system's own guard for such links is
// applied whatever the system's setting and this user's privileges. A last name
// followed by "/" or "." ("file/.", a link to "newdir/") names a folder, never
// a file: the system's reason, EISDIR ("Is a directory") for a folder or a
// missing name (ENOENT where a "." would be looked up in it), ENOTDIR ("Not a
// directory") for anything else.
int followLinks(std::string& path);

} // namespace platform
