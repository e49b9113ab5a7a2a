#include "FolderListing.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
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
    // Follows links, so a link to a folder counts as a folder; other entries are
    // told by the type the folder read gave, without asking the system again.
    std::uint32_t attributes = entry.is_directory(ec) && !ec ? attrDirectory : attrArchive;
    if (!name.empty() && name[0] == '.') attributes |= attrHidden;
    return attributes;
}

// Calls visit(name, entry) for each entry of the folder ("." and ".." are never
// given); a failure part-way keeps what was visited.
template <typename Visit> void forEachEntry(const Str& folder, Visit visit) {
    std::error_code ec;
    fs::directory_iterator it(toPath(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) visit(it->path().filename().string(), *it);
}

// The entries of a folder from one reading, in the folder's own order (a walk's
// result does not depend on it).
std::vector<FolderEntry> entriesOf(const Str& dir) {
    std::vector<FolderEntry> entries;
    forEachEntry(dir, [&entries](const std::string& name, const fs::directory_entry& entry) {
        std::error_code ec;
        entries.push_back({name, attributesOf(entry, name), entry.is_symlink(ec)});
    });
    return entries;
}

// The real path of a sub-folder of a folder whose real path is known: only a link
// needs resolving. Empty when a link cannot be resolved (vanished, dangling).
std::string realPathOf(const std::string& parentReal, const FolderEntry& sub, const Str& subDir) {
    if (sub.link) {
        std::error_code ec;
        const fs::path real = fs::canonical(toPath(subDir), ec);
        return ec ? std::string() : real.string();
    }
    std::string real = parentReal;
    if (real.empty() || real.back() != '/') real += '/';
    return real + static_cast<const std::string&>(sub.name);
}

using FolderVisit = std::function<void(const Str&, const std::vector<FolderEntry>&)>;

// onPath: the real paths of the folders on the current path of the walk. Each
// folder is read once and only links are resolved.
void walkFrom(const Str& dir, const std::string& real, std::unordered_set<std::string>& onPath,
              const FolderVisit& visit) {
    const std::vector<FolderEntry> entries = entriesOf(dir);
    visit(dir, entries);
    for (const FolderEntry& sub : entries) {
        if (!(sub.attributes & attrDirectory)) continue;
        const Str subDir = dir + sub.name + "/";
        const std::string subReal = realPathOf(real, sub, subDir);
        if (subReal.empty()) continue; // contributes nothing
        // A link back up the path: following it would never end.
        if (!onPath.insert(subReal).second) continue;
        walkFrom(subDir, subReal, onPath, visit);
        onPath.erase(subReal);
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
    forEachEntry(folder, [&](const std::string& name, const fs::directory_entry& entry) {
        if (wildcardMatch(wildcard, name) && (attributesOf(entry, name) & attrMask) != 0) names.insert(name);
    });
    return names;
}

void walkFolderTree(Str dir, const FolderVisit& visit) {
    dir = withSlash(dir);
    std::error_code ec;
    const std::string real = fs::canonical(toPath(dir), ec).string();
    std::unordered_set<std::string> onPath;
    if (!ec) onPath.insert(real);
    walkFrom(dir, real, onPath, visit);
}

std::set<Str> listFilesRecursive(Str dir, const Str& pattern) {
    std::set<Str> found;
    walkFolderTree(std::move(dir), [&](const Str& folder, const std::vector<FolderEntry>& entries) {
        // Only the leaves count: a folder with sub-folders contributes what they give.
        const bool leaf = std::none_of(entries.begin(), entries.end(),
                                       [](const FolderEntry& e) { return (e.attributes & attrDirectory) != 0; });
        if (leaf)
            for (const Str& name : listDir(folder, pattern, attrAny)) found.insert(folder + name);
    });
    return found;
}

} // namespace KELMO
