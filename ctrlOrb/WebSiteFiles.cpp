/*
 * Judges whether a web file name can be sent to the controller and lists the files of a web-site
 * folder in a fixed order.
 */
#include "WebSiteFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace KELMO::CTRLORB {

WebNameFault webFileNameFault(const KELMO::Str& name) {
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up could be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::strchr("\\:*?\"<>|", c) != nullptr)
            return WebNameFault::ForbiddenByte;
    }
    // A name of 24 bytes passes, 25 are too long; a forbidden byte is reported first.
    if (name.size() > WEB_FILE_NAME_MAX_BYTES) return WebNameFault::TooLong;
    return WebNameFault::None;
}

std::vector<KELMO::Str> webSiteFileNames(const KELMO::Str& folder) {
    namespace fs = std::filesystem;
    std::vector<KELMO::Str> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(static_cast<const std::string&>(folder)), ec);
    // An error while stepping ends the loop, and the names found so far are returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code statusError;
        if (!fs::is_regular_file(it->status(statusError)) || statusError)
            continue; // status() follows links
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace KELMO::CTRLORB
