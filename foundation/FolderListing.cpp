#include "FolderListing.h"

#include "ClassLibrary.h"

#include "platform/OpenFolder.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The entries of an open folder from one reading, in byte order of their names.
std::vector<FolderEntry> entriesOf(const platform::OpenFolder& folder) {
    std::vector<FolderEntry> entries;
    for (platform::FolderItem& item : folder.read()) {
        // A link to a folder counts as a folder; everything else as a file.
        std::uint32_t attributes = item.folder ? attrDirectory : attrArchive;
        if (!item.name.empty() && item.name[0] == '.') attributes |= attrHidden;
        entries.push_back({Str(std::move(item.name)), attributes, item.link, item.regular});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

using FolderVisit = std::function<void(const Str&, const std::vector<FolderEntry>&)>;

// One walk of a tree, depth first, in two rounds. The first enters the tree
// through its own sub-folders alone, so that every folder in it is visited
// under its own path; the second walks the same folders again for their links,
// and a link to a folder not entered yet starts both rounds below it. Each
// folder is entered once and read at most twice.
//
// The folders of the current route stay known as levels. Only the last 32 of
// them and one in every 32 above those are held open, so a deep tree holds few
// descriptors; a closed level is opened again from the nearest open one above
// it, one name at a time.
class Walk {
public:
    explicit Walk(const FolderVisit& visit) : visit(visit) {}

    void run(const Str& dir) {
        route = IncludeTrailingPathDelimiter(dir);
        platform::OpenFolder start = platform::OpenFolder::open(route);
        if (!start.isOpen()) {
            visit(route, {});
            return;
        }
        entered.insert(start.id());
        push(std::move(start));
        enterOwnTree();
        enterThroughLinks();
    }

private:
    static constexpr std::size_t heldLevels = 32;

    struct Level {
        std::size_t end; // the route's length up to this folder, its "/" included
        platform::FolderId id;
        platform::OpenFolder folder; // closed while other levels are held in its place
    };

    // The first round: visits the top folder and every folder below it that its
    // own sub-folders lead to, each where it is first reached.
    void enterOwnTree() {
        const std::vector<FolderEntry> entries = entriesOf(*topFolder());
        visit(route, entries);
        for (const FolderEntry& sub : entries) {
            if (!(sub.attributes & attrDirectory) || sub.link) continue;
            const platform::OpenFolder* here = topFolder();
            if (!here) return; // this folder is gone from its route
            platform::OpenFolder folder = openBelow(*here, sub.name, false);
            if (!folder.isOpen()) {
                visit(route, {}); // a folder that cannot be read, or a path nobody could open
            } else if (entered.insert(folder.id()).second) {
                push(std::move(folder));
                enterOwnTree();
                levels.pop_back();
            }
            leave();
        }
    }

    // The second round: the links of the top folder and of the folders the first
    // round entered below it, theirs before the top folder's own.
    void enterThroughLinks() {
        linksFollowed.insert(levels.back().id);
        const std::vector<FolderEntry> entries = entriesOf(*topFolder());
        for (const bool links : {false, true}) {
            for (const FolderEntry& sub : entries) {
                if (!(sub.attributes & attrDirectory) || sub.link != links) continue;
                const platform::OpenFolder* here = topFolder();
                if (!here) return; // this folder is gone from its route
                platform::OpenFolder folder = openBelow(*here, sub.name, links);
                if (!links) {
                    // Only where the first round entered it: each folder's links are followed once.
                    if (folder.isOpen() && entered.contains(folder.id()) && !linksFollowed.contains(folder.id())) {
                        push(std::move(folder));
                        enterThroughLinks();
                        levels.pop_back();
                    }
                } else if (!folder.isOpen()) {
                    visit(route, {});
                } else if (entered.insert(folder.id()).second) {
                    push(std::move(folder));
                    enterOwnTree();
                    enterThroughLinks();
                    levels.pop_back();
                }
                leave();
            }
        }
    }

    // The folder of that name in here, the top folder, with the route extended
    // to it (leave() takes it back); closed when it cannot be opened, or when
    // its path would be longer than the system opens.
    platform::OpenFolder openBelow(const platform::OpenFolder& here, const Str& name, bool followLink) {
        below.push_back(route.size());
        route += name;
        route += '/';
        if (route.size() > platform::longestPath) return {};
        return here.openSub(name, followLink);
    }

    void leave() {
        route.resize(below.back());
        below.pop_back();
    }

    void push(platform::OpenFolder folder) {
        const platform::FolderId id = folder.id();
        levels.push_back({route.size(), id, std::move(folder)});
        if (levels.size() <= heldLevels) return;
        // Beyond the last 32 levels, one in every 32 stays open.
        const std::size_t older = levels.size() - 1 - heldLevels;
        if (older % heldLevels != 0) levels[older].folder.close();
    }

    // The folder of the top level, opened again from the nearest open level
    // above it when it was closed; null when the route no longer leads to it.
    const platform::OpenFolder* topFolder() {
        std::size_t open = levels.size() - 1;
        while (!levels[open].folder.isOpen()) --open; // the first level is never closed
        for (std::size_t i = open + 1; i < levels.size(); ++i) {
            const std::size_t from = levels[i - 1].end;
            const std::string name = route.substr(from, levels[i].end - from - 1);
            platform::OpenFolder again = levels[i - 1].folder.openSub(name, true);
            if (!again.isOpen() || !(again.id() == levels[i].id)) return nullptr;
            levels[i].folder = std::move(again);
        }
        return &levels.back().folder;
    }

    const FolderVisit& visit;
    Str route;
    std::vector<std::size_t> below; // the route's length before each name openBelow added
    std::vector<Level> levels;
    std::unordered_set<platform::FolderId, platform::FolderIdHash> entered;
    std::unordered_set<platform::FolderId, platform::FolderIdHash> linksFollowed;
};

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
    const Str searchPath = IncludeTrailingPathDelimiter(dir) + pattern;
    const std::size_t slash = searchPath.rfind('/');
    const Str folder = searchPath.substr(0, slash + 1);
    const Str wildcard = searchPath.substr(slash + 1);

    std::set<Str> names;
    for (const FolderEntry& entry : entriesOf(platform::OpenFolder::open(folder)))
        if (wildcardMatch(wildcard, entry.name) && (entry.attributes & attrMask) != 0) names.insert(entry.name);
    return names;
}

void walkFolderTree(Str dir, const FolderVisit& visit) { Walk(visit).run(dir); }

std::set<Str> listFilesRecursive(Str dir, const Str& pattern) {
    std::set<Str> found;
    walkFolderTree(std::move(dir), [&](const Str& folder, const std::vector<FolderEntry>& entries) {
        // Only the leaves count: a folder with sub-folders contributes what they give.
        const bool leaf = std::none_of(entries.begin(), entries.end(),
                                       [](const FolderEntry& e) { return (e.attributes & attrDirectory) != 0; });
        if (!leaf) return;
        for (const FolderEntry& entry : entries)
            if (wildcardMatch(pattern, entry.name)) found.insert(folder + entry.name);
    });
    return found;
}

} // namespace KELMO
