#pragma once

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A file as a watched call found it, just before the call ran.
struct SeenFile {
    long call = 0; // the system call's number
    std::filesystem::path path;
    struct stat info {};
    std::map<std::string, std::string> attributes; // extended attributes by name
};

// The extended attributes of an open file, by name.
inline std::map<std::string, std::string> attributesOf(int fd) {
    std::map<std::string, std::string> attributes;
    std::vector<char> names(65536);
    const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
    for (ssize_t at = 0; at < listed;) {
        const std::string name(names.data() + at);
        std::vector<char> value(65536);
        const ssize_t size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size >= 0) attributes[name] = std::string(value.data(), static_cast<std::size_t>(size));
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return attributes;
}

// Runs body on a thread of its own and stops that thread before each of the
// calls whose first argument is a descriptor of a file in folder, so that the
// file is seen as the call finds it; then the call goes on. Deterministic: the
// system hands each call to this thread (a seccomp filter of the body's thread
// alone, with user notification) and holds the body until it is answered.
// False with why where the system offers no such watch.
inline bool watchCalls(const std::vector<long>& calls, const std::filesystem::path& folder,
                       const std::function<void()>& body, std::vector<SeenFile>& seen, std::string& why) {
    const std::filesystem::path watched = std::filesystem::canonical(folder);
    std::promise<int> listenerMade;
    std::future<int> listenerFuture = listenerMade.get_future();
    std::thread worker([&] {
        std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
        for (const long call : calls) {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
            program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        // Set for this thread alone, which ends with the body.
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        const long listener =
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
        listenerMade.set_value(listener >= 0 ? static_cast<int>(listener) : -errno);
        if (listener >= 0) body();
    });
    const int listener = listenerFuture.get();
    if (listener < 0) {
        worker.join();
        why = "no seccomp user notification here: " + std::string(std::strerror(-listener));
        return false;
    }
    // Until the body's thread has ended and with it the filter's last user.
    for (;;) {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (!(ready.revents & POLLIN)) break;
        seccomp_notif request{};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
        const int fd = static_cast<int>(request.data.args[0]);
        char named[PATH_MAX];
        const ssize_t length =
            ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), named, sizeof named - 1);
        if (length > 0) {
            SeenFile file;
            file.call = request.data.nr;
            file.path = std::string(named, static_cast<std::size_t>(length));
            if (file.path.parent_path() == watched && ::fstat(fd, &file.info) == 0) {
                file.attributes = attributesOf(fd);
                seen.push_back(file);
            }
        }
        seccomp_notif_resp response{};
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    worker.join();
    ::close(listener);
    return true;
}

} // namespace testing_support
