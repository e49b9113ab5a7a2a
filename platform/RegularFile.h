#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace platform {

// Files the program reads (settings, catalogue, translations, kernels, images,
// web files) and the trace log it appends to are opened only when they are
// regular files, links to one included. Anything else is refused, never
// waited on: opening a FIFO waits for its other end, and a device such as
// /dev/zero never ends.

// What stands at a path in place of a regular file, as an error of its own
// category: "a FIFO, not a regular file" and so on.
enum class NotRegularFile { folder = 1, fifo, device, socket, other };
const std::error_category& notRegularFileCategory();
std::error_code make_error_code(NotRegularFile kind);

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT, which
// creates a missing file with mode 0666 less the umask) only when it is a
// regular file, and never waits. The descriptor (close-on-exec, blocking), or
// -1 with error: the system's error (no_such_file_or_directory when nothing is
// there) or a NotRegularFile.
int openRegularFile(const std::string& path, int flags, std::error_code& error);

// For files a library opens by path itself (SQLite, QSettings): why path could
// not be opened for reading by the rule above, as openRegularFile tells it, or
// no error when it could. Nothing is read, and nothing stays open.
std::error_code whyNotReadable(const std::string& path);

// The largest file the program reads whole: far above any flash, web site,
// kernel or picture, and far below what would exhaust the memory.
constexpr std::size_t largestReadFile = std::size_t{256} << 20; // 256 MiB

// The whole content of a regular file; false with error as above, with the
// system's error of a read that failed part-way, or with file_too_large ("File
// too large") for a file past largestReadFile, before any memory is taken for it.
bool readRegularFile(const std::string& path, std::string& content, std::error_code& error);

} // namespace platform

template <> struct std::is_error_code_enum<platform::NotRegularFile> : std::true_type {};
