/*
 * Turns errno values and file modes into std::error_code, where an empty code means no error and
 * message() gives the wording.
 */
#include "SystemError.h"

#include "RegularFile.h"

#include <sys/stat.h>

namespace platform {

std::error_code systemError(int number) {
    return {number, std::generic_category()};
}

std::string systemErrorText(int number) {
    return systemError(number).message();
}

std::error_code notRegularFileError(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return NotRegularFile::folder;
    if (S_ISFIFO(mode)) return NotRegularFile::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return NotRegularFile::device;
    if (S_ISSOCK(mode)) return NotRegularFile::socket;
    // A symbolic link ends here, when the mode comes from lstat.
    return NotRegularFile::other;
}

} // namespace platform
