#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>

namespace platform {

// The one rule for every file the program replaces (settings, the production
// report, an upload's target). The content is gathered in memory and put in
// the target's place at commit:
// - where the folder allows it, through a temporary file of a short name of its
//   own beside the target, created private and given the target's owner,
//   group, extended attributes (its ACL among them) and mode before any
//   content, so it never grants more than the target; it takes the target's
//   place only once it is complete and on disk, so a crash or a full disk
//   never leaves a truncated file behind;
// - else (a folder the user may not write, another user's file in a sticky
//   folder, an owner, group or attribute the temporary cannot take) over the
//   existing file in place, so that a full disk leaves the old content as it
//   was: once the space the content needs is reserved, or where the file system
//   cannot reserve space, once every new block is taken, the old bytes put back
//   on a later failure (InPlaceWrite.h); a shared file stays shared;
// - a target the user may not write, or with no write bit at all (root
//   included), or that is no regular file (a folder, FIFO, device or socket),
//   is never replaced: the object is refused with the reason;
// - a link is written through to the file it names, even one that does not
//   exist yet; it never becomes a regular file. Links are followed as the
//   system follows them for this user, its guard for shared sticky folders
//   included (FilePath.h); a name whose last part is "/" or ".", given or
//   reached through a link, names a folder and is refused;
// - content larger than the file size limit is refused before a byte of it is
//   written ("File too large").
// Every failure carries the system's own reason.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where the content goes, opened for binary writing; null when the target
    // cannot be replaced (reason() says why).
    std::FILE* stream() const { return file; }
    // Puts the content in the target's place. False on any failure, and
    // reason() says why; a full disk, a quota or a size limit leaves the target
    // as it was.
    bool commit();
    // Why the target could not be replaced, as the system words it ("Permission
    // denied"); empty while nothing failed.
    const std::string& reason() const { return why; }

    // The check before any work: why the target could not be replaced, or
    // empty when it could. Nothing is created or changed.
    static std::string whyNotReplaceable(const std::string& target);
    // Replaces the target's content with size bytes by the rule: empty when
    // done, else the reason.
    static std::string writeWhole(const std::string& target, const void* bytes, std::size_t size);

private:
    void fail(const std::error_code& error);
    void discard();

    // The target as named; looked at, its links followed, when the object is
    // made and again at commit.
    std::string target;
    // The content gathered in memory.
    std::FILE* file = nullptr;
    char* memory = nullptr;
    std::size_t memorySize = 0;
    std::string why;
};

} // namespace platform
