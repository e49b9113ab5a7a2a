#pragma once

#include "platform/tests/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// A small ext2 file system of the test's own, an image file mounted on a loop
// device at a folder: a file system that cannot reserve space, whose files take
// index blocks beside their data. It needs root, mkfs.ext2 and mount; whyNone()
// says why there is none.
class Ext2Disk {
public:
    Ext2Disk(const std::filesystem::path& folder, unsigned blockSize) : root(folder / "disk") {
        namespace fs = std::filesystem;
        fs::create_directories(root);
        if (::geteuid() != 0) {
            why = "mounting a file system takes root";
            return;
        }
        const fs::path image = folder / "disk.img";
        std::ofstream{image};
        fs::resize_file(image, 4 << 20);
        // No blocks kept for root, so that root and an operator see the same room,
        // and inodes enough for a file in every free block.
        if (const std::string failed = run({"/sbin/mkfs.ext2", "-q", "-F", "-b", std::to_string(blockSize), "-m",
                                            "0", "-N", "2048", image.string()},
                                           folder);
            !failed.empty()) {
            why = "mkfs.ext2 failed: " + failed;
            return;
        }
        if (const std::string failed = run({"/bin/mount", "-o", "loop", image.string(), root.string()}, folder);
            !failed.empty()) {
            why = "the loop mount was refused: " + failed;
            return;
        }
        mounted = true;
    }
    ~Ext2Disk() {
        if (mounted && ::umount2(root.c_str(), 0) != 0) ::umount2(root.c_str(), MNT_DETACH);
    }
    Ext2Disk(const Ext2Disk&) = delete;
    Ext2Disk& operator=(const Ext2Disk&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Why there is no disk; empty when it is mounted.
    const std::string& whyNone() const { return why; }

    // Takes every free block but freeBlocks: call once the files a case starts
    // from are there. Blocks are kept free as files of one block each, removed
    // once the rest is full, so the count is exact. False when it could not.
    bool fill(unsigned long freeBlocks) const {
        std::vector<std::filesystem::path> kept;
        for (unsigned long i = 0; i < freeBlocks; ++i) {
            kept.push_back(root / ("kept-" + std::to_string(i)));
            if (!writeAll(kept.back(), 1)) return false;
        }
        // One large file, then files of one block for what its index blocks left.
        writeAll(root / "filler", 1 << 30);
        for (int i = 0; writeAll(root / ("crumb-" + std::to_string(i)), 1); ++i) {
        }
        for (const std::filesystem::path& file : kept)
            if (::unlink(file.c_str()) != 0) return false;
        return this->freeBlocks() == freeBlocks;
    }

    unsigned long freeBlocks() const {
        struct statvfs disk {};
        return ::statvfs(root.c_str(), &disk) == 0 ? disk.f_bavail : 0;
    }

private:
    // Runs a command: empty when it succeeded, else what it said.
    static std::string run(const std::vector<std::string>& command, const std::filesystem::path& outputFolder) {
        if (::access(command.front().c_str(), X_OK) != 0) return command.front() + " is not installed";
        ChildProcess child(command, outputFolder);
        const int status = child.finish(std::chrono::seconds(60));
        return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + child.err();
    }

    // Writes up to size bytes into a new file: true when all of them went.
    static bool writeAll(const std::filesystem::path& file, std::size_t size) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> chunk(65536, 'f');
        std::size_t written = 0;
        while (written < size) {
            const ssize_t done = ::write(fd, chunk.data(), std::min(chunk.size(), size - written));
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) break;
            written += static_cast<std::size_t>(done);
        }
        ::close(fd);
        return written == size;
    }

    std::filesystem::path root;
    std::string why;
    bool mounted = false;
};

} // namespace testing_support
