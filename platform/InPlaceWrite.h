#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace platform {

// Writes size bytes at offset, however many calls it takes: no error, or the
// error of the call that failed. written counts the bytes the file took, a
// failure's included.
std::error_code writeAt(int fd, const char* bytes, std::size_t size, off_t offset, std::size_t& written);

// Puts the content over the existing regular file at path (its links already
// followed) so that any failure, a full disk first of all, leaves the old
// content byte for byte as it was:
// - where the file system reserves space, the content's space is reserved
//   before anything is written, and nothing later runs out;
// - where it cannot (ext2, ext3 without extents, NFSv3), whatever the free
//   space and whoever else takes it meanwhile: every new block is taken first
//   and synced, the growth past the old end and the old file's holes (filled
//   with the zeros they read as), so a failure there is cut back to the old
//   size with not one old byte changed. Then the old length is overwritten on
//   the file's own blocks; should that fail all the same (an error the system
//   tells only at the sync, a hole it could not tell), the old bytes, read
//   beforehand where the user may read the file, go back where new ones went.
// No error, or the system's reason ("No space left on device").
std::error_code writeInPlace(const std::string& path, const char* bytes, std::size_t size);

} // namespace platform
