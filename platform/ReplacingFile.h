#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The one rule for every file the program replaces (settings, the production
// report, an upload's target), chosen when the object is made:
// - where the folder allows it, the content goes to a temporary file beside the
//   target that takes the target's place only once it is complete and on disk,
//   so a crash or a full disk never leaves a truncated file behind;
// - else, when the target exists and the user may write it, the content is
//   gathered in memory and written over the file in place at commit
//   (truncated, written whole, synced);
// - a target the user may not write is never replaced, even in a writable
//   folder: the object is refused with the reason.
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
    // reason() says why; through a temporary file the target is then untouched.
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
    bool commitThroughTemporary();
    bool commitInPlace();
    void fail(int error);
    void discard();

    std::string targetPath;
    std::string tempPath;
    std::FILE* file = nullptr;
    // In place: the target opened for writing, and the content gathered in memory.
    int targetFd = -1;
    char* memory = nullptr;
    std::size_t memorySize = 0;
    std::string why;
};

} // namespace platform
