// A station as `cmake --install` lays it out from this build tree, in a folder of
// the test's own, with and without the demo set, and the installed program run
// there as a process on the offscreen platform. The user's home, configuration,
// runtime and temporary folders and the working folder are the test's own too,
// so that anything the program writes outside the station is seen.
#include "app/window/tests/WindowFixture.h"

#include "platform/tests/ChildProcess.h"

#include <QTest>

#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
// made and removed again (which touches its folder) is seen as well; a link to a
// folder by what it names.
std::map<std::string, std::string> listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink() && entry.is_directory()) {
            entries[fs::relative(entry.path(), root).string()] =
                "link to " + fs::read_symlink(entry.path()).string();
            continue;
        }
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

// A file's or folder's permission bits, set-id and sticky bits included.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
gid_t groupOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_gid : 0;
}
std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// The entries a plain install makes below its prefix.
std::set<std::string> stationEntries() {
    std::set<std::string> entries{"app", "app/Fendra6Rls", "Config", "Language", "Kernel",
                                  "Products", "Images", "Images/Jpg"};
    if (FENDRA_LAUNCHERS_BUILT) entries.insert({"app/Kaldis.exe", "app/Ombrin.exe"});
    return entries;
}

// Whether two files hold the same bytes, read in one piece each: a program built
// with the sanitizers is too large to read a character at a time.
bool sameBytes(const fs::path& one, const fs::path& other) {
    const auto bytes = [](const fs::path& path) {
        std::error_code absent;
        const auto size = fs::file_size(path, absent);
        if (absent) return std::string();
        std::string content(size, '\0');
        std::ifstream(path, std::ios::binary).read(content.data(), static_cast<std::streamsize>(content.size()));
        return content;
    };
    return bytes(one) == bytes(other);
}

// Entries below a folder, each file holding its own name; a name ending in "/" is a folder.
void makeEntries(const fs::path& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        const fs::path path = root / entry.toStdString();
        fs::create_directories(entry.endsWith('/') ? path : path.parent_path());
        if (!entry.endsWith('/')) std::ofstream(path, std::ios::binary) << entry.toStdString();
    }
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
    // arguments, run under the installer's umask; what it said when it failed, else nothing.
    QString install(const std::vector<std::string>& extra = {}, const char* umask = "022") const {
        return installInto(prefix().string(), "", extra, umask);
    }
    QString installWithTheDemoSet(const char* umask = "022") const {
        const QString station = install({}, umask);
        return station.isEmpty() ? install({"--component", "demo"}, umask) : station;
    }
    // The same with any prefix below any DESTDIR.
    QString installInto(const std::string& prefix, const std::string& destdir,
                        const std::vector<std::string>& extra = {}, const char* umask = "022") const {
        std::vector<std::string> argv{"/bin/sh", "-c", std::string("umask ") + umask + " && exec \"$0\" \"$@\"",
                                      FENDRA_CMAKE, "--install", buildTree.string(), "--prefix", prefix};
        argv.insert(argv.end(), extra.begin(), extra.end());
        testing_support::ChildProcess cmake(argv, path("output"), {"DESTDIR=" + destdir});
        if (cmake.finish(runBound) == 0) return {};
        return QString::fromStdString(cmake.out() + cmake.err());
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

    // Installing the demo set again never replaces the settings the station saved,
    // nor their mode and group.
    void aSecondInstallKeepsTheStationsSettings() {
        Station station;
        QCOMPARE(station.installWithTheDemoSet(), QString());
        const fs::path settings = station.prefix() / "Config/Fendra.ini";
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[SETTINGS]\r\nCOMnum=COM1\r\n";
        QCOMPARE(::chmod(settings.c_str(), 0660), 0);
        QCOMPARE(::lchown(settings.c_str(), static_cast<uid_t>(-1), 65534), 0);

        QCOMPARE(station.installWithTheDemoSet("027"), QString());

        QCOMPARE(QString::fromStdString(fileText(settings)), QString("[SETTINGS]\r\nCOMnum=COM1\r\n"));
        QCOMPARE(octal(modeOf(settings)), octal(0660));
        QCOMPARE(groupOf(settings), gid_t(65534));
    }

    // Under a hardened umask every user of the station still reaches the program
    // and the demo set: the folders (the prefix and its missing parents too) 0755,
    // the programs 0755, the demo files, its settings included, 0644.
    void aHardenedUmaskLeavesTheStationOpenToItsUsers() {
        for (const char* umask : {"027", "077"}) {
            Station station;
            fs::remove(station.prefix());
            QCOMPARE(station.installWithTheDemoSet(umask), QString());
            QCOMPARE(station.installInto(station.path("stations/line1").string(), "", {}, umask), QString());

            std::set<std::string> wrong;
            for (const fs::path& folder : {station.prefix(), station.path("stations"), station.path("stations/line1")})
                if (modeOf(folder) != 0755) wrong.insert(folder.string() + ": " + octal(modeOf(folder)));
            for (const auto& [name, what] : listing(station.prefix())) {
                const fs::path entry = station.prefix() / name;
                const unsigned expected = fs::is_directory(entry) || name.starts_with("app/") ? 0755 : 0644;
                if (modeOf(entry) != expected) wrong.insert(name + ": " + octal(modeOf(entry)));
            }
            QVERIFY2(fs::exists(station.prefix() / "Config/Fendra.ini"), umask);
            QCOMPARE(shown(wrong), QString());
        }
    }

    // An upgrade replaces the program and, asked to, the demo set; the folders keep
    // the modes, owner and group the station's administrator gave them.
    void anUpgradeKeepsTheFoldersAsTheAdministratorLeftThem() {
        Station station;
        QCOMPARE(station.installWithTheDemoSet(), QString());
        const std::map<std::string, unsigned> administrators{
            {".", 02775},       {"app", 0750},           {"Config", 02775},    {"Products", 02775},
            {"Language", 0750}, {"Products/TK100", 0750}, {"Images/Jpg", 0700}};
        for (const auto& [folder, mode] : administrators)
            QCOMPARE(::chmod((station.prefix() / folder).c_str(), mode), 0);
        for (const char* folder : {"app", "Config", "Products"})
            QCOMPARE(::lchown((station.prefix() / folder).c_str(), 65534, 65534), 0);
        std::ofstream(station.program(), std::ios::binary | std::ios::trunc) << "an older program";

        QCOMPARE(station.installWithTheDemoSet("027"), QString());

        for (const auto& [folder, mode] : administrators)
            QCOMPARE(QString::fromStdString(folder + ": " + octal(modeOf(station.prefix() / folder))),
                     QString::fromStdString(folder + ": " + octal(mode)));
        for (const char* folder : {"app", "Config", "Products"})
            QCOMPARE(groupOf(station.prefix() / folder), gid_t(65534));
        QVERIFY(sameBytes(station.program(), buildTree / "app/Fendra6Rls"));
    }

    // A shared tree would get app/, Config/ and the rest at its top: it is refused
    // before anything is installed. (Below a DESTDIR, so that a refusal that failed
    // would not touch the real tree.)
    void aSharedTreeIsRefused() {
        Station station;
        const fs::path destdir = station.path("destdir");
        for (const char* prefix : {"/usr/local", "/usr/local/", "/usr", "/", "/usr/share/../local"}) {
            const QString said = station.installInto(prefix, destdir.string());
            QVERIFY2(said.contains("is a shared tree"), qPrintable(prefix + (": " + said)));
            QVERIFY2(!fs::exists(destdir), prefix);
        }
        QCOMPARE(station.installInto("/usr/local/fendra", destdir.string()), QString());
        QVERIFY(fs::exists(destdir / "usr/local/fendra/app/Fendra6Rls"));
    }

    // A folder of other entries (/opt, /srv, /home ...) would get the station among
    // them: it is refused before anything is installed, by whatever name it is
    // reached, below a DESTDIR as well, and for the demo set too. "~" is the test's
    // own folder, where "link" names the station's folder.
    void aFolderOfOtherEntriesIsRefused_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("holder"); // the folder the entries are made in
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("destdir");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("named"); // the entries the refusal names
        const QString station = "~/station";
        const QStringList plain;
        const QStringList demo{"--component", "demo"};
        QTest::newRow("another folder") << QStringList{"other/"} << station << station << "" << plain << "other";
        QTest::newRow("a file") << QStringList{"notes.txt"} << station << station << "" << plain << "notes.txt";
        QTest::newRow("a hidden folder") << QStringList{".cache/"} << station << station << "" << plain << ".cache";
        QTest::newRow("the station's folders and another")
            << QStringList{"Config/hwconfig.xml", "Kernel/", "app/", "other/"} << station << station << "" << plain
            << "other";
        QTest::newRow("another program's app folder")
            << QStringList{"app/other-program", "bin/"} << station << station << "" << plain << "bin";
        QTest::newRow("through a link") << QStringList{"other/"} << station << "~/link" << "" << plain << "other";
        QTest::newRow("through ..") << QStringList{"other/"} << station << "~/station/other/.." << "" << plain
                                    << "other";
        QTest::newRow("/opt below a DESTDIR")
            << QStringList{"tools/", "backup/", "scripts/", "zz/"} << "~/destdir/opt" << "/opt" << "~/destdir"
            << plain << "backup, scripts, tools, ...";
        QTest::newRow("the demo set") << QStringList{"other/"} << station << station << "" << demo << "other";
    }
    void aFolderOfOtherEntriesIsRefused() {
        QFETCH(QStringList, entries);
        QFETCH(QString, holder);
        QFETCH(QString, prefix);
        QFETCH(QString, destdir);
        QFETCH(QStringList, extra);
        QFETCH(QString, named);
        Station station;
        const auto here = [&station](const QString& path) {
            return path.startsWith("~/") ? station.path(path.sliced(2).toStdString())
                                         : fs::path(path.toStdString());
        };
        // Everything below the test's own folder but the install's output.
        const auto everything = [&station] {
            auto entries = listing(station.path("."));
            std::erase_if(entries, [](const auto& entry) { return entry.first.starts_with("output"); });
            return entries;
        };
        fs::create_directory_symlink(station.prefix(), station.path("link"));
        makeEntries(here(holder), entries);
        const auto before = everything();
        std::vector<std::string> arguments;
        for (const QString& argument : extra)
            arguments.push_back(argument.toStdString());

        const QString said =
            station.installInto(here(prefix).string(), destdir.isEmpty() ? "" : here(destdir).string(), arguments)
                .simplified(); // the text comes wrapped

        const QString folder = QString::fromStdString(fs::canonical(here(holder)).string());
        QVERIFY2(said.contains(folder + " holds entries of its own (" + named +
                               ") and is no station (it has no app/Fendra6Rls): install the station into a "
                               "folder of its own, for example --prefix /opt/fendra"),
                 qPrintable(said));
        QCOMPARE(shown(everything()), shown(before));
    }

    // A folder that holds nothing but a station takes the install: missing, empty,
    // a station (whatever its administrator added beside it), or the station's own
    // folders without the program (removed, or not installed yet after the maker's
    // data). What it held stays.
    void aFolderOfTheStationsOwnInstalls_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("prefix"); // below the test's own folder
        QTest::addColumn<bool>("demo");
        QTest::newRow("missing") << QStringList{} << "stations/line1" << false;
        QTest::newRow("empty") << QStringList{} << "station" << false;
        QTest::newRow("a file system of its own, fresh") << QStringList{"lost+found/"} << "station" << false;
        QTest::newRow("a station") << QStringList{"app/Fendra6Rls", "app/progRep.txt", "Config/Fendra.ini"}
                                   << "station" << false;
        QTest::newRow("a station with its administrator's entries")
            << QStringList{"app/Fendra6Rls", "backup/Fendra.ini", "notes.txt", "lost+found/"} << "station" << false;
        QTest::newRow("a station whose program was removed")
            << QStringList{"app/Fendra6Rls.log", "Config/hwconfig.xml", "Language/", "Kernel/", "Products/TK100/",
                           "Images/Jpg/"}
            << "station" << false;
        QTest::newRow("the maker's data before the program")
            << QStringList{"Config/hwconfig.xml"} << "station" << false;
        QTest::newRow("the demo set into an empty folder") << QStringList{} << "station" << true;
        QTest::newRow("the demo set into a station")
            << QStringList{"app/Fendra6Rls", "notes.txt"} << "station" << true;
    }
    void aFolderOfTheStationsOwnInstalls() {
        QFETCH(QStringList, entries);
        QFETCH(QString, prefix);
        QFETCH(bool, demo);
        Station station;
        const fs::path folder = station.path(prefix.toStdString());
        makeEntries(folder, entries);

        QCOMPARE(station.installInto(folder.string(), "", demo ? std::vector<std::string>{"--component", "demo"}
                                                               : std::vector<std::string>{}),
                 QString());

        const char* installed = demo ? "Config/hwconfig.xml" : "app/Fendra6Rls";
        QVERIFY(sameBytes(folder / installed, buildTree / installed));
        for (const QString& entry : entries)
            if (entry != QLatin1String(installed))
                QVERIFY2(entry.endsWith('/') ? fs::is_directory(folder / entry.toStdString())
                                             : fileText(folder / entry.toStdString()) == entry.toStdString(),
                         qPrintable(entry));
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
