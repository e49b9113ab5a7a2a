/*
 * Turns given or displayed text back into the name of a file. One function strips a pair of
 * enclosing quotes; the other rebuilds a shown path part by part, and searches the folder built so
 * far for a part that contains U+FFFD.
 */
#include "FileNames.h"

#include "app/QtText.h"

#include "foundation/FileExists.h"

#include <QStringList>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

KELMO::Str unquotedFileName(const KELMO::Str& given) {
    // The size test keeps a lone quote, which is both front and back, from counting as a pair.
    const bool enclosed = given.size() >= 2 && given.front() == '"' && given.back() == '"';
    if (!enclosed || KELMO::fileExists(given)) return given;
    return KELMO::Str(given.substr(1, given.size() - 2));
}

namespace {

// The one entry of the folder whose name shows as shown, if there is exactly one.
std::optional<std::string> entryShownAs(const std::string& folder, const QString& shown) {
    std::optional<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (toQ(KELMO::Str(name)) != shown) continue;
        if (found) return std::nullopt;
        found = name;
    }
    // A read error may have hidden a second match, so even a single hit found before it is
    // dropped.
    if (ec) return std::nullopt;
    return found;
}

} // namespace

std::optional<KELMO::Str> pathOnDisk(const QString& shown) {
    constexpr QChar replaced(0xFFFD);
    if (!shown.contains(replaced)) return fromQ(shown);
    std::string path;
    const QStringList parts = shown.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const QString& part = parts[i];
        if (!part.contains(replaced)) {
            path += fromQ(part);
            continue;
        }
        // For a damaged name in "/d/", path is "/d/" here, built from real bytes. A relative path
        // damaged in its first part leaves it empty, which is searched as ".".
        const std::optional<std::string> entry = entryShownAs(path, part);
        if (!entry) return std::nullopt;
        path += *entry;
    }
    return KELMO::Str(path);
}
