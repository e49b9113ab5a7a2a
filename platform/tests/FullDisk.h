#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A nearly full disk at a folder. Where the tests may mount one (as root), it
// is a small file system of its own, which fill() takes down to room bytes
// free: a write that needs more fails with "No space left on device".
// Elsewhere a file size limit stands in for it, held by a Limit in the process
// that writes: no file grows past room bytes, and the write fails with "File
// too large".
class FullDisk {
public:
    FullDisk(const std::filesystem::path& folder, std::size_t room)
        : root(folder), roomBytes(room) {
        std::filesystem::create_directories(root);
        mounted =
            ::mount("tmpfs", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0777") == 0;
    }
    ~FullDisk() {
        if (mounted) ::umount2(root.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const std::filesystem::path& path() const { return root; }
    bool ownFileSystem() const { return mounted; }
    // What a write that needs more than the room fails with.
    std::string reason() const { return mounted ? "No space left on device" : "File too large"; }

    // Takes the free space down to the room (a whole number of pages): call once
    // the files a case starts from are there. False when it could not; under a
    // size limit there is nothing to do.
    bool fill() const {
        if (!mounted) return true;
        const std::string filler = (root / "filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> chunk(65536, 'f');
        off_t written = 0;
        for (;;) {
            const ssize_t done = ::write(fd, chunk.data(), chunk.size());
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) break;
            written += done;
        }
        const off_t room = static_cast<off_t>(roomBytes);
        const bool freed =
            errno == ENOSPC && written > room && ::ftruncate(fd, written - room) == 0;
        ::close(fd);
        return freed;
    }

    // Held by the process that writes while it writes: on a disk of no size of
    // its own, files may not grow past the room. SIGXFSZ is ignored, so that the
    // write fails instead of ending the process. Both are undone with the object.
    class Limit {
    public:
        explicit Limit(const FullDisk& disk) : active(!disk.mounted) {
            if (!active) return;
            ::getrlimit(RLIMIT_FSIZE, &before);
            signalBefore = std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(disk.roomBytes), before.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~Limit() {
            if (!active) return;
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, signalBefore);
        }
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        bool active;
        rlimit before{};
        void (*signalBefore)(int) = SIG_DFL;
    };

private:
    std::filesystem::path root;
    std::size_t roomBytes;
    bool mounted = false;
};

} // namespace testing_support
