// Writes the demo set the program runs on without hardware: a product catalogue
// with one product per download mode and a disabled one, their application files
// in version folders, kernels, product pictures and a translation database.
// With --settings it only puts the demo's settings in place when there are none.
#include "DemoSet.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace demo {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
}

void fail(const std::string& message) {
    std::fprintf(stderr, "fendra_demo_set: %s\n", message.c_str());
    std::exit(1);
}

} // namespace demo

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "--settings") {
        demo::writeSettingsWhenAbsent(argv[2]);
        return 0;
    }
    if (argc != 2) demo::fail("usage: fendra_demo_set [--settings] <build folder>");
    // Pictures are drawn with text, which needs the GUI library, but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::filesystem::path root = argv[1];
    demo::writePictures(root);
    demo::writeLanguageDb(root);
    // Last: its catalogue file is the build's mark that the set is complete.
    demo::writeCatalogue(root);
    return 0;
}
