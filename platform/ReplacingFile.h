#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Writes a file through a temporary file beside it that takes the target's place
// only once it is complete and on disk, so a crash or a full disk never leaves a
// truncated file behind: the target holds either its old or its new content.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file opened for binary writing, or null when it could not be created.
    std::FILE* stream() const { return file; }
    // Flushes, syncs and closes the temporary file and renames it over the target.
    // False on any failure; the target is then untouched and the temporary removed.
    bool commit();

private:
    void discard();

    std::string targetPath;
    std::string tempPath;
    std::FILE* file = nullptr;
};

} // namespace platform
