#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// File modes mean nothing to root. Cases that need a file or folder the user
// may not write run as this unprivileged user when the tests run as root.
constexpr uid_t otherUserId = 65534;
constexpr gid_t otherGroupId = 65534;

inline bool runningAsRoot() { return ::geteuid() == 0; }

// Why a case that needs file modes to count cannot run here; empty when it can
// (not root, or root able to switch to the other user).
inline std::string whyModesCannotCount() {
    if (!runningAsRoot()) return {};
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return "running as root without setpriv, so no read-only file or folder can be made";
    // The cases' folders lie under the temporary folder: the other user must reach it.
    std::error_code ignored;
    for (std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
         !folder.empty(); folder = folder.parent_path()) {
        const std::filesystem::perms rights = std::filesystem::status(folder, ignored).permissions();
        if ((rights & std::filesystem::perms::others_exec) == std::filesystem::perms::none)
            return "the other user cannot reach the temporary folder (" + folder.string() + ")";
        if (folder == folder.root_path()) break;
    }
    return {};
}

// Runs body where file modes count: directly when the tests are not root, else
// in a child process switched to the other user. The result is body's: an
// empty text for success, else what went wrong. std::nullopt when the child
// could not switch user.
inline std::optional<std::string> asOtherUser(const std::function<std::string()>& body) {
    if (!runningAsRoot()) return body();
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        if (::setgroups(0, nullptr) != 0 || ::setgid(otherGroupId) != 0 || ::setuid(otherUserId) != 0 ||
            ::geteuid() == 0) {
            ::_exit(3);
        }
        result = body();
        std::size_t written = 0;
        while (written < result.size()) {
            const ssize_t step = ::write(channel[1], result.data() + written, result.size() - written);
            if (step <= 0) break;
            written += static_cast<std::size_t>(step);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
        if (got > 0) {
            result.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return "the child ended abnormally";
    if (WEXITSTATUS(status) == 3) return std::nullopt;
    return result;
}

// The words in front of a command that run it as the other user when the tests
// are root; nothing otherwise.
inline std::vector<std::string> otherUserCommandPrefix() {
    if (!runningAsRoot()) return {};
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(otherUserId),
            "--regid=" + std::to_string(otherGroupId), "--clear-groups"};
}

// Opens a folder tree made by the tests to the other user: every folder
// searchable and writable, every file readable and writable, until a case
// takes a right away on purpose.
inline void shareWithOtherUser(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root, fs::perms::all, ignored);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root, ignored)) {
        if (entry.is_symlink(ignored)) continue;
        fs::permissions(entry.path(),
                        entry.is_directory(ignored) ? fs::perms::all
                                                    : fs::perms::owner_all | fs::perms::group_all |
                                                          fs::perms::others_read | fs::perms::others_write |
                                                          fs::perms::others_exec,
                        ignored);
    }
}

} // namespace testing_support
