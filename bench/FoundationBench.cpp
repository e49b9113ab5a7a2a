// Times the foundation operations whose cost grows with their input: deleting
// many occurrences from a long text, walking the children of a wide XML element,
// reading and writing a settings document of many sections, and listing the
// leaves of a deep folder tree and of folders that links reach by many routes.
// Usage: foundation_bench [scale (1)]: every size is multiplied by the scale.

#include "BenchArguments.h"

#include "foundation/FolderListing.h"
#include "foundation/Str.h"
#include "foundation/Xml.h"
#include "platform/IniDocument.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

template <typename Work> double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void replaceAllBench(std::size_t scale) {
    // An answer of 1.6 MB in which every fifth byte is a prompt to delete.
    const std::size_t prompts = 320000 * scale;
    std::string answer;
    answer.reserve(prompts * 5);
    for (std::size_t i = 0; i < prompts; ++i) answer += "abcd>";
    KELMO::Str text(answer);
    const double s = seconds([&] { text.replaceAll(">", ""); });
    std::printf("replaceAll: %zu of %zu bytes deleted in %.3f s\n", prompts, answer.size(), s);
}

void xmlWalkBench(std::size_t scale) {
    const int children = static_cast<int>(40000 * scale);
    KELMO::Str text = "<R>";
    for (int i = 0; i < children; ++i) text += "<C/>";
    text += "</R>";
    KELMO::XMLDoc doc;
    if (!doc.loadXML(text)) {
        std::printf("XML walk: the document did not load\n");
        return;
    }
    KELMO::XMLElement root = doc.documentElement();
    int seen = 0;
    const double s = seconds([&] {
        for (KELMO::XMLNode child = root.firstChild(); child.node; child = root.nextChild()) ++seen;
    });
    std::printf("XML walk: %d children in %.3f s\n", seen, s);
}

// A fresh folder for one figure, removed by the caller.
fs::path benchFolder(const char* name) {
    return fs::temp_directory_path() / ("foundation_bench." + std::to_string(::getpid()) + "." + name);
}

void touch(const fs::path& path) {
    if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

// The leaf of a chain of folders that many levels deep; the seconds the listing took.
double folderChainBench(std::size_t levels) {
    const fs::path top = benchFolder("chain");
    // One level at a time: the library's create_directories refuses such long paths.
    fs::path deep = top;
    std::error_code ec;
    fs::create_directory(deep, ec);
    for (std::size_t i = 0; i < levels && !ec; ++i) fs::create_directory(deep /= "d", ec);
    if (ec) {
        std::printf("folder listing: %zu levels could not be made: %s\n", levels, ec.message().c_str());
        fs::remove_all(top, ec);
        return 0;
    }
    touch(deep / "leaf.pxdb");
    std::size_t found = 0;
    const double s = seconds([&] { found = KELMO::listFilesRecursive(top.string(), "*.pxdb").size(); });
    std::printf("folder listing: %zu levels, %zu file in %.3f s\n", levels, found, s);
    fs::remove_all(top, ec);
    return s;
}

// Folders side by side, each but the last holding two links to the next, the last
// a file: the routes through them double with every level, the folders do not.
double twoLinksBench(std::size_t levels) {
    const fs::path store = benchFolder("links");
    const auto level = [&store](std::size_t i) { return store / std::to_string(i); };
    std::error_code ec;
    for (std::size_t i = 0; i <= levels && !ec; ++i) fs::create_directories(level(i), ec);
    for (std::size_t i = 0; i < levels && !ec; ++i) {
        fs::create_directory_symlink(level(i + 1), level(i) / "a", ec);
        if (!ec) fs::create_directory_symlink(level(i + 1), level(i) / "b", ec);
    }
    if (ec) {
        std::printf("folder links: %zu levels could not be made: %s\n", levels, ec.message().c_str());
        fs::remove_all(store, ec);
        return 0;
    }
    touch(level(levels) / "leaf.pxdb");
    std::size_t found = 0;
    const double s = seconds([&] { found = KELMO::listFilesRecursive(level(0).string(), "*.pxdb").size(); });
    std::printf("folder links: %zu levels of two links each, %zu file in %.3f s\n", levels, found, s);
    fs::remove_all(store, ec);
    return s;
}

void printRatio(const char* what, double longer, double shorter, double linear) {
    std::printf("%s: %.2f times the time (%.2f if linear)\n", what, shorter > 0 ? longer / shorter : 0.0, linear);
}

// Reads a settings document and writes it back; the seconds it took.
double iniRoundTrip(const std::string& text, std::size_t& written) {
    return seconds([&] {
        const platform::IniDocument ini(text);
        written = ini.text().size();
    });
}

void iniBench(std::size_t scale) {
    // As many sections, one key each, as keys in a single section: the same work
    // per line, so the two take about the same time when sections are indexed.
    const std::size_t count = 100000 * scale;
    std::string sections;
    std::string keys = "[Settings]\n";
    for (std::size_t i = 0; i < count; ++i) {
        sections += "[Section" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
        keys += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    std::size_t written = 0;
    const double s = iniRoundTrip(sections, written);
    std::printf("settings: %zu sections (%zu bytes) read and written in %.3f s\n", count, sections.size(), s);
    const double k = iniRoundTrip(keys, written);
    std::printf("settings: %zu keys in one section (%zu bytes) read and written in %.3f s\n", count, keys.size(), k);
    std::printf("settings: sections take %.2f times the keys' time\n", k > 0 ? s / k : 0.0);
}

// Bytes the program holds from the allocator, whether in its heap or mapped apart.
std::size_t heldBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

void iniBracketsBench(std::size_t scale) {
    // Lines of a lone "[" are neither sections nor keys: the document holds nothing for them.
    const std::size_t lines = 5000000 * scale;
    std::string text;
    text.reserve(2 * lines);
    for (std::size_t i = 0; i < lines; ++i) text += "[\n";
    const std::size_t before = heldBytes();
    std::size_t held = 0;
    const double s = seconds([&] {
        const platform::IniDocument ini(text);
        const std::size_t now = heldBytes();
        held = now > before ? now - before : 0;
    });
    std::printf("settings: %zu bytes of \"[\" lines read in %.3f s, holding %.1f MB\n", text.size(), s,
                static_cast<double>(held) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    // The memory grows with the scale (about 50 MB at 1): ten at the most.
    const auto arguments = bench::readArguments(argc, argv, {{"scale", 1, 1, 10}});
    if (!arguments) return bench::usageStatus;
    const std::size_t scale = static_cast<std::size_t>((*arguments)[0]);
    replaceAllBench(scale);
    xmlWalkBench(scale);
    iniBench(scale);
    iniBracketsBench(scale);
    // Paths past the system's limit cannot be opened, so the depth does not scale.
    const double chain600 = folderChainBench(600);
    const double chain1500 = folderChainBench(1500);
    printRatio("folder listing: 1500 levels", chain1500, chain600, 2.5);
    const double links500 = twoLinksBench(500);
    const double links1000 = twoLinksBench(1000);
    printRatio("folder links: 1000 levels", links1000, links500, 2.0);
    return 0;
}
