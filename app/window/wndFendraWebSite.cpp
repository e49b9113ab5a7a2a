// The checks of a web site before it is sent: it exists, it fits the
// controller's drive, and every name that will be sent can be sent.
#include "wndFendra.h"

#include "foundation/ClassLibrary.h"
#include "ctrlOrb/WebSiteFiles.h"
#include "foundation/FileExists.h"
#include "texts/Commonlangstr.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t maxWebSiteBytes = 2097152;

fs::path toPath(const KELMO::Str& text) {
    return fs::path(static_cast<const std::string&>(text));
}

// Regular files at any depth, a linked file by its target's size; a link to a
// folder is never followed, so a loop of links cannot make the walk endless.
std::int64_t treeSize(const fs::path& folder) {
    std::int64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            total += treeSize(it->path());
        } else if (it->is_regular_file(ignored)) {
            const std::uintmax_t size = fs::file_size(it->path(), ignored);
            if (!ignored) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

bool tooLarge(const KELMO::Str& path, bool isFile) {
    if (!isFile) return treeSize(toPath(path)) > maxWebSiteBytes;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(toPath(path), ec);
    return !ec && static_cast<std::int64_t>(size) >
                      maxWebSiteBytes; // a file that cannot be read is not too large
}

// The refusal of the first name that cannot be sent, or "".
KELMO::Str nameRefusal(const KELMO::Str& path, bool isFile) {
    const std::vector<KELMO::Str> names =
        isFile ? std::vector<KELMO::Str>{KELMO::ExtractFileName(path)}
               : KELMO::CTRLORB::webSiteFileNames(path);
    for (const KELMO::Str& name : names) {
        switch (KELMO::CTRLORB::webFileNameFault(name)) {
        case KELMO::CTRLORB::WebNameFault::None:
            break;
        case KELMO::CTRLORB::WebNameFault::TooLong:
            return KELMO::STR_MSG_FNAME_TOOLONG;
        case KELMO::CTRLORB::WebNameFault::ForbiddenByte:
            return "The name of a file holds a character the controller does not accept: " + name;
        }
    }
    return KELMO::Str();
}

} // namespace

bool TfrmFendra::fileOrFolderSize(const KELMO::UnicodeString& path, bool isFile) {
    return tooLarge(KELMO::Str(path), isFile);
}

std::int64_t TfrmFendra::folderSize(const KELMO::UnicodeString& folder) {
    return treeSize(toPath(KELMO::Str(folder)));
}

bool TfrmFendra::webFileNamesFit(const KELMO::UnicodeString& path, bool isFile) {
    return nameRefusal(KELMO::Str(path), isFile).empty();
}

KELMO::Str TfrmFendra::webSiteRefusal(const KELMO::Str& path, bool isFile) {
    if (isFile ? !KELMO::fileExists(path) : !KELMO::directoryExists(path))
        return KELMO::STR_MSG_SELECTED_FOLDER_NOT_EXISTS;
    if (tooLarge(path, isFile)) return KELMO::STR_MSG_FOLDER_TOOBIG;
    return nameRefusal(path, isFile);
}
