#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// One application file of a product, in a version folder below the product's folder.
struct DemoFile {
    std::string version;
    std::string name;
    std::size_t size;
};

// One product of the demo catalogue.
struct DemoProduct {
    std::string name;
    std::string korvalName;
    std::string description;
    std::string folder;
    std::string picture;
    std::string hwFamily;
    bool ethernet;
    bool enabled;
    int downloadMode;
    std::string kernel;    // file name below ../Kernel/, or "" for download mode 2
    std::string processor; // the PROCESSOR element's children besides DownloadMode and Kernel
    std::vector<DemoFile> files;
};

const std::vector<DemoProduct>& demoProducts();

// The product catalogue, the application files and the kernels.
void writeCatalogue(const std::filesystem::path& root);
// "Language.db" with the program's own texts in its English column.
void writeLanguageDb(const std::filesystem::path& root);
// A JPEG picture of each product.
void writePictures(const std::filesystem::path& root);

// The COM number the demo controller serves.
inline constexpr int demoComNumber = 99;

// The program's settings "Fendra.ini", as plain text, when there is none yet:
// the demo's mode 0 product on the demo controller's port, a file of its list chosen.
void writeSettingsWhenAbsent(const std::filesystem::path& root);

// Writes the bytes as the whole file, creating its folders; exits the tool on failure.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
[[noreturn]] void fail(const std::string& message);

} // namespace demo
