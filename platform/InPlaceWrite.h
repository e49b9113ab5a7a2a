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
//   space and whoever else takes it meanwhile: the part past the old end is
//   written first and synced, since only growth takes new blocks, and a growth
//   that fails is cut back to the old size, the old bytes untouched. Then the
//   old length is overwritten, which takes no new block unless the old file had
//   holes; should that fail all the same, the old bytes, read beforehand where
//   the user may read the file, are written back where the new ones went.
// No error, or the system's reason ("No space left on device").
std::error_code writeInPlace(const std::string& path, const char* bytes, std::size_t size);

} // namespace platform
