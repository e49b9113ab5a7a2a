#pragma once

#include <string>
#include <sys/stat.h>
#include <system_error>

namespace platform {

// What a temporary file takes before a byte of its content is written, so that
// it never grants more than the file it becomes. It is created private (no
// group or other bits), then gets:

// the existing target's owner and group, its extended attributes (the access
// ACL among them) and no others, then its mode; no error, or the first refusal,
// after which the temporary cannot take the target's place;
std::error_code takeTargetsAttributes(int fd, const std::string& target, const struct stat& existing);

// for a new target, the mode a file made plainly in folder gets: 0666 under the
// umask, or under the folder's default ACL, whose entries it inherits at creation.
std::error_code takePlainMode(int fd, const std::string& folder);

} // namespace platform
