#include "RuntimeFolder.h"

#include "DataProtection.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

fs::path privateRuntimeFolder() {
    const fs::path base = userConfigFolder();
    if (base.empty()) return {};
    const fs::path folder = base / "runtime";
    std::error_code ignored;
    fs::create_directories(base, ignored);
    // The process's umask may have taken rights from the new folder: it gets exactly its owner's.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700)
        return {};
    return folder;
}

} // namespace platform
