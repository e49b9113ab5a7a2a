#include "FolderListing.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace KELMO {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matchPlain(const Str& pattern, const Str& name) {
    // Greedy match that backs up to the last "*" only: no recursion, no blow-up.
    std::size_t p = 0, n = 0, starP = Str::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != Str::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Str's many constructors make fs::path(Str) ambiguous; paths are its bytes.
fs::path toPath(const Str& text) { return fs::path(static_cast<const std::string&>(text)); }

Str withSlash(const Str& dir) { return !dir.empty() && dir.back() == '/' ? dir : dir + "/"; }

std::uint32_t attributesOf(const fs::directory_entry& entry, const std::string& name) {
    std::error_code ec;
    // status() follows links, so a link to a folder counts as a folder.
    const fs::file_status status = entry.status(ec);
    std::uint32_t attributes = !ec && fs::is_directory(status) ? attrDirectory : attrArchive;
    if (!name.empty() && name[0] == '.') attributes |= attrHidden;
    return attributes;
}

// realPaths: the real paths of the folders on the current path of the walk.
void collectLeafFiles(const Str& dir, const Str& pattern, std::vector<fs::path>& realPaths, std::set<Str>& found) {
    const std::set<Str> subFolders = listDir(dir, "*.*", attrDirectory);
    if (subFolders.empty()) {
        for (const Str& name : listDir(dir, pattern, attrAny)) found.insert(dir + name);
        return;
    }
    for (const Str& name : subFolders) {
        const Str subDir = dir + name + "/";
        std::error_code ec;
        const fs::path real = fs::canonical(toPath(subDir), ec);
        if (ec) continue; // vanished or unreadable: contributes nothing
        bool onPath = false;
        for (const fs::path& p : realPaths) onPath = onPath || p == real;
        if (onPath) continue; // a link back up the path: following it would never end
        realPaths.push_back(real);
        collectLeafFiles(subDir, pattern, realPaths, found);
        realPaths.pop_back();
    }
}

} // namespace

bool wildcardMatch(const Str& pattern, const Str& name) {
    if (matchPlain(pattern, name)) return true;
    // "name.*" also matches "name": the extension may be absent altogether.
    const std::size_t n = pattern.size();
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == Str::npos &&
           matchPlain(Str(pattern.substr(0, n - 2)), name);
}

std::set<Str> listDir(const Str& dir, const Str& pattern, std::uint32_t attrMask) {
    // The pattern may carry folder parts of its own; the wildcard is its last part.
    const Str searchPath = withSlash(dir) + pattern;
    const std::size_t slash = searchPath.rfind('/');
    const Str folder = searchPath.substr(0, slash + 1);
    const Str wildcard = searchPath.substr(slash + 1);

    std::set<Str> names;
    std::error_code ec;
    fs::directory_iterator it(toPath(folder), ec);
    // The iterator never yields "." or ".."; a failure part-way keeps what was found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (wildcardMatch(wildcard, name) && (attributesOf(*it, name) & attrMask) != 0) names.insert(name);
    }
    return names;
}

std::set<Str> listFilesRecursive(Str dir, const Str& pattern) {
    dir = withSlash(dir);
    std::set<Str> found;
    std::vector<fs::path> realPaths;
    std::error_code ec;
    const fs::path real = fs::canonical(toPath(dir), ec);
    if (!ec) realPaths.push_back(real);
    collectLeafFiles(dir, pattern, realPaths, found);
    return found;
}

} // namespace KELMO
