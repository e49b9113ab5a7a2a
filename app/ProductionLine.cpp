#include "ProductionLine.h"

#include "foundation/TraceLog.h"
#include "platform/FolderLock.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The program folder as the lock and its texts name it.
std::string folderName(const KELMO::Str& appDir) {
    std::string name = appDir;
    if (name.size() > 1 && name.ends_with('/')) name.pop_back();
    return name;
}

// Whether everyone who may search the folder may also read it, and so open it
// to lock it. Every run decides the same from the folder's modes, whoever runs.
bool everyoneWhoSearchesMayRead(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return true;
    for (const mode_t shift : {6, 3, 0})
        if (((info.st_mode >> shift) & S_IXOTH) && !((info.st_mode >> shift) & S_IROTH)) return false;
    return true;
}

// Tries the lock every run of the folder takes: the folder itself, or, where
// some may only search it (0711) and so cannot open it, the program file in it.
void tryRunLock(std::optional<platform::FolderLock>& lock, const std::string& folder) {
    if (everyoneWhoSearchesMayRead(folder))
        lock.emplace(folder);
    else
        lock.emplace("/proc/self/exe", false);
}

} // namespace

KELMO::Str holdProgramFolder(const KELMO::Str& appDir) {
    // Kept to the end of the process, whose end gives it up.
    static std::optional<platform::FolderLock> folder;
    const std::string name = folderName(appDir);
    tryRunLock(folder, name);
    if (folder->busy()) {
        const std::string process = folder->holder() > 0
                                        ? " (process " + std::to_string(folder->holder()) + ")"
                                        : std::string();
        return "A production run of " + name + " is in progress" + process +
               ": one at a time per program folder";
    }
    if (!folder->held())
        KELMO_LOG(("Cannot hold " + name + " for a production run: " + folder->reason()).c_str());
    return {};
}

bool productionRunInProgress(const KELMO::Str& appDir) {
    // Taken and given back at once where nobody holds it.
    std::optional<platform::FolderLock> probe;
    tryRunLock(probe, folderName(appDir));
    return probe->busy();
}

KELMO::Str descriptorShortage() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= static_cast<rlim_t>(fewestFileDescriptors))
        return {};
    return "Too few file descriptors: the limit (ulimit -n) is " +
           KELMO::Str(static_cast<unsigned>(limit.rlim_cur)) + ", a run needs at least " +
           KELMO::Str(fewestFileDescriptors);
}

void prepareProductionEnvironment() {
    if (!environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY") &&
        !environmentSet("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Every thread of Qt's takes a descriptor for its event loop. Where none is
    // left, GLib's loop aborts the program; Qt's own ends it through a fatal
    // message, which the line's report tells.
    ::setenv("QT_NO_GLIB", "1", 1);
}
