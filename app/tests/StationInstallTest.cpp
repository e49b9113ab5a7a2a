// A station as `cmake --install` lays it out from this build tree, in a folder of
// the test's own, with and without the demo set, and the installed program run
// there as a process on the offscreen platform. The user's home, configuration,
// runtime and temporary folders and the working folder are the test's own too,
// so that anything the program writes outside the station is seen.
#include "app/window/tests/WindowFixture.h"

#include "platform/tests/ChildProcess.h"

#include <QTest>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace window_testing;

namespace {

// Generous: the program is built with the sanitizers and the tests run in parallel.
constexpr std::chrono::seconds runBound{120};

const fs::path buildTree = FENDRA_BUILD_DIR;

struct Program {
    int exitCode;
    std::string err;
};

// Every entry below a folder by its path relative to it: a folder, or a file's
// size, with its modification time, so that a file written back unchanged or
// made and removed again (which touches its folder) is seen as well.
std::map<std::string, std::string> listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const bool folder = entry.is_directory() && !entry.is_symlink();
        entries[fs::relative(entry.path(), root).string()] =
            (folder ? std::string("folder") : std::to_string(entry.file_size()) + " bytes") + " @" +
            std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return entries;
}

std::set<std::string> names(const std::map<std::string, std::string>& entries) {
    std::set<std::string> out;
    for (const auto& [name, what] : entries)
        out.insert(name);
    return out;
}

// One line an entry, for comparing with what a failure shows.
QString shown(const std::set<std::string>& entries) {
    QString text;
    for (const std::string& entry : entries)
        text += QString::fromStdString(entry) + '\n';
    return text;
}
QString shown(const std::map<std::string, std::string>& entries) {
    std::set<std::string> lines;
    for (const auto& [name, what] : entries)
        lines.insert(name + ": " + what);
    return shown(lines);
}

// What the installed program would write if it found its folders in the build
// tree rather than beside itself: the build's program folder and the demo set there.
std::map<std::string, std::string> buildTreeState() {
    std::map<std::string, std::string> state;
    for (const char* file : {"app/Fendra6Rls.log", "app/progRep.txt"}) {
        std::error_code absent;
        const auto size = fs::file_size(buildTree / file, absent);
        state[file] = absent ? "absent" : std::to_string(size) + " bytes @" +
                      std::to_string(fs::last_write_time(buildTree / file).time_since_epoch().count());
    }
    for (const char* folder : {"Config", "Language", "Kernel", "Products", "Images"})
        for (const auto& [name, what] : listing(buildTree / folder))
            state[std::string(folder) + "/" + name] = what;
    return state;
}

// The entries a plain install makes below its prefix.
std::set<std::string> stationEntries() {
    std::set<std::string> entries{"app", "app/Fendra6Rls", "Config", "Language", "Kernel",
                                  "Products", "Images", "Images/Jpg"};
    if (FENDRA_LAUNCHERS_BUILT) entries.insert({"app/Kaldis.exe", "app/Ombrin.exe"});
    return entries;
}

// A station's folder and, apart from it, the folders a user's run could write to.
class Station {
public:
    Station() {
        for (const char* folder : {"station", "outside/home", "outside/config", "outside/runtime",
                                   "outside/tmp", "outside/work", "ports", "output", "controller"})
            fs::create_directories(root.path() / folder);
        // As a login session makes it; Qt makes a folder of its own in /tmp otherwise.
        ::chmod(path("outside/runtime").c_str(), 0700);
    }

    fs::path path(const std::string& relative) const { return root.path() / relative; }
    fs::path prefix() const { return path("station"); }
    fs::path program() const { return prefix() / "app" / "Fendra6Rls"; }
    fs::path report() const { return prefix() / "app" / "progRep.txt"; }

    // `cmake --install` of this build tree into the station, with the extra
    // arguments; what it said when it failed, else nothing.
    QString install(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> argv{FENDRA_CMAKE, "--install", buildTree.string(), "--prefix",
                                      prefix().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        testing_support::ChildProcess cmake(argv, path("output"), {"DESTDIR="});
        if (cmake.finish(runBound) == 0) return {};
        return QString::fromStdString(cmake.out() + cmake.err());
    }
    QString installWithTheDemoSet() const {
        const QString station = install();
        return station.isEmpty() ? install({"--component", "demo"}) : station;
    }

    // One run of the installed program from the working folder, bounded in time.
    Program run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"/usr/bin/env", "-C", path("outside/work").string(),
                                      program().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testing_support::ChildProcess child(argv, path("output"),
                                            {"QT_QPA_PLATFORM=offscreen",
                                             "FENDRA_PORT_DIR=" + path("ports").string(),
                                             "HOME=" + path("outside/home").string(),
                                             "XDG_CONFIG_HOME=" + path("outside/config").string(),
                                             "XDG_RUNTIME_DIR=" + path("outside/runtime").string(),
                                             "TMPDIR=" + path("outside/tmp").string()});
        const int exitCode = child.finish(runBound);
        return {exitCode, child.err()};
    }

private:
    testing_support::TempDir root;
};

// The demo controller, as the README starts it, playing a product of the station's catalogue.
class DemoController {
public:
    DemoController(const Station& station, const std::string& product)
        : link(station.path("ports") / "COM99"),
          process({FENDRA_DEMO_CONTROLLER, "--catalogue",
                   (station.prefix() / "Config" / "hwconfig.xml").string(), "--ports",
                   station.path("ports").string(), product},
                  station.path("controller")) {}

    // True once it serves its port; false when it ended or did not within the bound.
    bool serving() {
        const auto deadline = std::chrono::steady_clock::now() + runBound;
        while (!fs::is_symlink(link) && process.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::is_symlink(link);
    }
    int stop() { return process.stop(); }
    std::string err() const { return process.err(); }

private:
    fs::path link;
    testing_support::ChildProcess process;
};

} // namespace

class StationInstall : public QObject {
    Q_OBJECT

private slots:
    // The program and the empty folders it reads, nothing of the build besides.
    void aPlainInstallIsTheProgramAndItsFolders() {
        Station station;
        QCOMPARE(station.install(), QString());
        QCOMPARE(shown(names(listing(station.prefix()))), shown(stationEntries()));
        for (const char* folder : {"Config", "Language", "Kernel", "Products", "Images/Jpg"})
            QVERIFY2(fs::is_empty(station.prefix() / folder), folder);
    }

    // The demo component adds the demo set as the build staged it, and its settings.
    void theDemoComponentAddsTheDemoSet() {
        Station station;
        QCOMPARE(station.installWithTheDemoSet(), QString());

        std::set<std::string> expected = stationEntries();
        expected.insert({"Config/hwconfig.xml", "Config/Fendra.ini", "Language/Language.db"});
        for (const char* folder : {"Kernel", "Products", "Images/Jpg"})
            for (const std::string& name : names(listing(buildTree / folder)))
                expected.insert(std::string(folder) + "/" + name);
        QCOMPARE(shown(names(listing(station.prefix()))), shown(expected));
        for (const char* file : {"Config/hwconfig.xml", "Language/Language.db",
                                 "Kernel/kernel_tk100.bin", "Products/TK100/1.1/tk100_app.pxdb"})
            QVERIFY2(fileText(station.prefix() / file) == fileText(buildTree / file), file);
        const std::string settings = fileText(station.prefix() / "Config/Fendra.ini");
        QVERIFY2(settings.starts_with("[SETTINGS]\r\n") && settings.find("COMnum=COM99\r\n") != std::string::npos,
                 settings.c_str());
    }

    // Installing the demo set again never replaces the settings the station saved.
    void aSecondInstallKeepsTheStationsSettings() {
        Station station;
        QCOMPARE(station.installWithTheDemoSet(), QString());
        const fs::path settings = station.prefix() / "Config/Fendra.ini";
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[SETTINGS]\r\nCOMnum=COM1\r\n";

        QCOMPARE(station.installWithTheDemoSet(), QString());

        QCOMPARE(QString::fromStdString(fileText(settings)), QString("[SETTINGS]\r\nCOMnum=COM1\r\n"));
    }

    // The README's walk-through: a production download into the demo controller
    // ends OK, with the report and the trace log beside the installed program.
    void aDemoStationDownloadsIntoTheDemoController() {
        Station station;
        QCOMPARE(station.installWithTheDemoSet(), QString());
        DemoController controller(station, "TK-100");
        QVERIFY2(controller.serving(), controller.err().c_str());
        const auto outside = listing(station.path("outside"));
        const auto build = buildTreeState();

        const Program run = station.run({"TK-100", "COM99",
                                         (station.prefix() / "Products/TK100/1.1/tk100_app.pxdb").string(),
                                         "-d", "-prod"});

        QCOMPARE(run.exitCode, 0);
        const std::string report = fileText(station.report());
        QVERIFY2(std::regex_match(report, std::regex("OK\r\nDownload OK! \nElapsed Time: [0-9]+ min and [0-9]+ sec!\r\n")),
                 (report + run.err).c_str());
        QVERIFY(fileText(station.prefix() / "app/Fendra6Rls.log").find("TK-100") != std::string::npos);
        QCOMPARE(shown(listing(station.path("outside"))), shown(outside));
        QCOMPARE(shown(buildTreeState()), shown(build));
        QCOMPARE(controller.stop(), 0);
    }

    // A station without its maker data: a production line ends by itself with
    // its refusal, and the program writes only its own files beside itself.
    void anEmptyStationRefusesAProductionLine() {
        Station station;
        QCOMPARE(station.install(), QString());
        const auto outside = listing(station.path("outside"));
        const auto build = buildTreeState();
        const auto installed = names(listing(station.prefix()));

        const Program run = station.run({"TK-100", "COM99",
                                         (station.prefix() / "Products/TK100/1.1/tk100_app.pxdb").string(),
                                         "-d", "-prod"});

        QCOMPARE(run.exitCode, 0); // -1 when it had not ended within the bound
        // Without a Language.db the catalogue's error shows its text id.
        QCOMPARE(QString::fromStdString(fileText(station.report())),
                 QString::fromStdString("ERROR\r\nSTR_MSG_ERROR_READING_CONFIGURATION_FILE: " +
                                        (station.prefix() / "Config/hwconfig.xml").string() +
                                        ": No such file or directory\r\n"));
        std::set<std::string> written;
        for (const std::string& name : names(listing(station.prefix())))
            if (!installed.contains(name)) written.insert(name);
        QVERIFY(written.contains("app/progRep.txt"));
        const std::set<std::string> programsOwn{"app/progRep.txt", "app/Fendra6Rls.log", "Config/Fendra.ini"};
        for (const std::string& name : written)
            QVERIFY2(programsOwn.contains(name), name.c_str());
        QCOMPARE(shown(listing(station.path("outside"))), shown(outside));
        QCOMPARE(shown(buildTreeState()), shown(build));
    }
};

QTEST_GUILESS_MAIN(StationInstall)
#include "StationInstallTest.moc"
