#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The program's folder in the user's configuration: $XDG_CONFIG_HOME/fendra
// where that names an absolute path, else ~/.config/fendra ($HOME, else the
// user's home in the user database). Empty when neither can be named.
std::filesystem::path userConfigFolder();

// Secrets of the user's settings are never stored in clear: they are sealed
// with a key of the user's own, a file of 32 random bytes (mode 0600) in the
// user's configuration folder, made on first use. The sealed form is printable
// text that starts with a prefix of its own.

// The sealed form of the text. Raises PlatformError when there is no key and
// none can be made.
std::string protectForUser(const std::string& clear);
// True when the text has the sealed form's prefix.
bool isProtectedText(const std::string& text);
// The text a sealed form holds; nothing when it cannot be turned back (no key,
// another key, a damaged or foreign text).
std::optional<std::string> unprotectForUser(const std::string& text);

} // namespace platform
