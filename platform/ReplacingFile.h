#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The one rule for every file the program replaces (settings, the production
// report, an upload's target). The content is gathered in memory and put in
// the target's place at commit:
// - where the folder allows it, through a temporary file beside the target that
//   takes the target's mode, owner and group and its place only once it is
//   complete and on disk, so a crash or a full disk never leaves a truncated
//   file behind;
// - else (a folder the user may not write, another user's file in a sticky
//   folder, an owner or group the temporary cannot take) over the existing file
//   in place, once the space the content needs is reserved, so a full disk
//   leaves the old content as it was (a file system that cannot reserve space
//   refuses); a shared file stays shared;
// - a target the user may not write, or with no write bit at all (root
//   included), is never replaced: the object is refused with the reason;
// - a link is written through to the file it names, even one that does not
//   exist yet; it never becomes a regular file.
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
    void fail(int error);
    void discard();

    // The file the target names, its links followed.
    std::string targetPath;
    // The content gathered in memory.
    std::FILE* file = nullptr;
    char* memory = nullptr;
    std::size_t memorySize = 0;
    std::string why;
};

} // namespace platform
