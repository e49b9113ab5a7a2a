#include "RuntimeFolder.h"

#include "DataProtection.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;
namespace {

// The folder at path if it is this user's alone, made when missing.
bool privateFolderAt(const fs::path& folder) {
    // The process's umask may have taken rights from the new folder: it gets exactly its owner's.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

} // namespace

fs::path privateRuntimeFolder() {
    if (const fs::path base = userConfigFolder(); !base.empty()) {
        std::error_code ignored;
        fs::create_directories(base, ignored);
        if (privateFolderAt(base / "runtime")) return base / "runtime";
    }
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return {};
    const fs::path byNumber = temporary / ("fendra-runtime-" + std::to_string(::geteuid()));
    return privateFolderAt(byNumber) ? byNumber : fs::path();
}

void provideRuntimeFolder() {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (named && fs::path(named).is_absolute()) return;
    if (const fs::path folder = privateRuntimeFolder(); !folder.empty())
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    else if (named)
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace platform
