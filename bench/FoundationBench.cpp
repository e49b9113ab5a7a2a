// Times the foundation operations whose cost grows with their input: deleting
// many occurrences from a long text, walking the children of a wide XML element
// and listing the leaves of a deep folder tree.
// Usage: foundation_bench [scale (1)]: every size is multiplied by the scale.

#include "foundation/FolderListing.h"
#include "foundation/Str.h"
#include "foundation/Xml.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void folderListingBench(std::size_t levels) {
    const fs::path top = fs::temp_directory_path() / ("foundation_bench." + std::to_string(::getpid()));
    // One level at a time: the library's create_directories refuses such long paths.
    fs::path deep = top;
    std::error_code ec;
    fs::create_directory(deep, ec);
    for (std::size_t i = 0; i < levels && !ec; ++i) fs::create_directory(deep /= "d", ec);
    if (ec) {
        std::printf("folder listing: %zu levels could not be made: %s\n", levels, ec.message().c_str());
        fs::remove_all(top, ec);
        return;
    }
    std::FILE* leaf = std::fopen((deep / "leaf.pxdb").c_str(), "w");
    if (leaf) std::fclose(leaf);
    std::size_t found = 0;
    const double s = seconds([&] { found = KELMO::listFilesRecursive(top.string(), "*.pxdb").size(); });
    std::printf("folder listing: %zu levels, %zu file in %.3f s\n", levels, found, s);
    fs::remove_all(top, ec);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t scale = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
    replaceAllBench(scale);
    xmlWalkBench(scale);
    // Paths past the system's limit cannot be opened, so the depth does not scale.
    folderListingBench(600);
    folderListingBench(1500);
    return 0;
}
