/*
 * Tests what kind of entry a path names, answering false for an empty path.
 */
#include "FileExists.h"

#include <filesystem>
#include <system_error>

namespace KELMO {
namespace {

std::filesystem::path toPath(const Str& text) {
    return std::filesystem::path(static_cast<const std::string&>(text));
}

} // namespace

bool fileExists(const Str& path) {
    // Passing an error code makes a failed query return false instead of throwing.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(toPath(path), ignored);
}

bool directoryExists(const Str& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(toPath(path), ignored);
}

} // namespace KELMO
