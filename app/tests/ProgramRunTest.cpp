// Production runs end to end: the built program, copied with the demo set into a
// folder of the test's own, runs as a process on the offscreen platform against a
// controller this test serves on a pseudo-terminal as COM99, on the real clock.
#include "app/window/tests/WindowFixture.h"

#include "platform/tests/ChildProcess.h"
#include "platform/tests/OtherUser.h"
#include "sim/ServedController.h"
#include "sim/demo/DemoProduct.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sys/stat.h>

using namespace window_testing;

namespace {

// Generous: the program is built with the sanitizers and the tests run in parallel.
constexpr std::chrono::seconds runBound{120};

const fs::path demoSet = fs::path(FENDRA_DEMO_APP_DIR).parent_path().parent_path();

enum class Played { Mode0, Mode0SilentBootRom, Mode1 };

struct Program {
    int exitCode;
    std::string err;
};

// The program's folder and the data folders beside it, copied, so that the
// program finds its data from its own path as it does when installed.
class ProgramLayout {
public:
    // below: folders between the test's own and the program's tree.
    explicit ProgramLayout(const std::string& below = "") : base(root.path() / below) {
        fs::create_directories(base / "app");
        fs::copy_file(FENDRA_PROGRAM, program());
        for (const char* folder : {"Kernel", "Products", "Language"})
            fs::copy(demoSet / folder, base / folder, fs::copy_options::recursive);
        fs::create_directories(base / "Config");
        fs::copy_file(demoSet / "Config" / "hwconfig.xml", base / "Config" / "hwconfig.xml");
        fs::create_directories(base / "user");
        fs::create_directories(base / "output");
    }

    fs::path path(const std::string& relative) const { return base / relative; }
    fs::path program() const { return base / "app" / "Fendra6Rls"; }
    fs::path report() const { return base / "app" / "progRep.txt"; }
    fs::path ports() const { return base / "ports"; }

    // One run, bounded in time; the user's settings and keys stay in the layout.
    // As the other user when the tests are root (see shareWithOtherUser), so that
    // file modes count. environment replaces or joins the run's own.
    Program run(const std::vector<std::string>& arguments, bool asOtherUser = false,
                const std::vector<std::string>& environment = {}) const {
        std::vector<std::string> argv;
        if (asOtherUser) argv = testing_support::otherUserCommandPrefix();
        argv.push_back(program().string());
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = environment;
        for (const std::string& own : {std::string("QT_QPA_PLATFORM=offscreen"), "FENDRA_PORT_DIR=" + ports().string(),
                                       "XDG_CONFIG_HOME=" + path("user").string()}) {
            const std::string name = own.substr(0, own.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& given) { return given.starts_with(name); }))
                variables.push_back(own);
        }
        testing_support::ChildProcess child(argv, base / "output", variables);
        const int exitCode = child.finish(runBound);
        return {exitCode, child.err()};
    }

private:
    testing_support::TempDir root;
    fs::path base;
};

// The demo catalogue's product played as the demo controller plays it.
std::function<void(sim::Controller&)> playing(const ProgramLayout& layout, const std::string& name,
                                              Played played) {
    const std::optional<Product> product =
        demo::findProduct(layout.path("Config/hwconfig.xml").string(), name);
    return [product, played](sim::Controller& controller) {
        demo::playProduct(controller, product.value());
        if (played == Played::Mode0SilentBootRom)
            controller.addFault({.on = sim::Request::BootSync, .kind = sim::FaultKind::Drop});
    };
}

// The flash of the served controller from its base, as long as the image.
std::string flashed(const sim::Controller& controller, Played played, std::size_t length) {
    bVect bytes;
    if (played == Played::Mode1) {
        bytes = controller.mode1State().flash().read(0x080000, static_cast<std::uint32_t>(length));
    } else {
        const sim::Flash flash = controller.flash();
        for (std::size_t block = 0; bytes.size() < length; ++block) {
            const bVect content = flash.block(block);
            bytes.insert(bytes.end(), content.begin(), content.end());
        }
        bytes.resize(length);
    }
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

class ProgramRun : public QObject {
    Q_OBJECT

private slots:
    void runs_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("played");
        QTest::addColumn<QString>("image"); // below Products/
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("kernelThere");
        QTest::addColumn<QString>("report"); // a pattern; "-" for no report
        QTest::addColumn<bool>("programmed");
        const QString ok = "OK\r\nDownload OK! \nElapsed Time: [0-9]+ min and [0-9]+ sec!\r\n";
        QTest::newRow("mode 0 production download")
            << "TK-100" << int(Played::Mode0) << "TK100/1.1/tk100_app.pxdb"
            << QStringList{"-d", "-prod"} << true << ok << true;
        QTest::newRow("mode 1 production download")
            << "tk-200" << int(Played::Mode1) << "TK200/2.0/tk200_app.pxdb"
            << QStringList{"-d", "-prod"} << true << ok << true;
        QTest::newRow("silent boot ROM")
            << "TK-100" << int(Played::Mode0SilentBootRom) << "TK100/1.1/tk100_app.pxdb"
            << QStringList{"-d", "-prod"} << true << "ERROR\r\nNo BiRom response!\r\n"
            << false;
        QTest::newRow("four arguments")
            << "TK-100" << int(Played::Mode0) << "TK100/1.0/tk100_app.pxdb" << QStringList{"-d"}
            << true << "-" << true;
        QTest::newRow("missing kernel")
            << "TK-100" << int(Played::Mode0) << "TK100/1.1/tk100_app.pxdb"
            << QStringList{"-d", "-prod"} << false
            << "ERROR\r\nCannot read kernel!\n.*/Kernel/kernel_tk100.bin: No such file or directory\r\n"
            << false;
    }

    void runs() {
        QFETCH(QString, product);
        QFETCH(int, played);
        QFETCH(QString, image);
        QFETCH(QStringList, switches);
        QFETCH(bool, kernelThere);
        QFETCH(QString, report);
        QFETCH(bool, programmed);
        ProgramLayout layout;
        if (!kernelThere) fs::remove(layout.path("Kernel/kernel_tk100.bin"));
        std::ofstream(layout.report()) << "stale";
        const std::string imagePath = layout.path("Products/" + image.toStdString()).string();
        sim::ServedController served(99, layout.ports(),
                                     playing(layout, product.toStdString(), Played(played)));

        std::vector<std::string> arguments{product.toStdString(), "99", imagePath};
        for (const QString& s : switches)
            arguments.push_back(s.toStdString());
        const Program run = layout.run(arguments);

        QCOMPARE(run.exitCode, 0);
        if (report == "-") {
            QVERIFY(!fs::exists(layout.report()));
        } else {
            const std::string written = fileText(layout.report());
            QVERIFY2(std::regex_match(written, std::regex(report.toStdString())), written.c_str());
        }
        const std::string bytes = fileText(imagePath);
        QCOMPARE(flashed(served.controller(), Played(played), bytes.size()) == bytes, programmed);
        // A refusal the window would have shown in a box went to standard error instead.
        if (!kernelThere)
            QVERIFY2(run.err.find("Info: Cannot read kernel!") != std::string::npos,
                     run.err.c_str());
    }

    // A production line's command line the program refuses ends by itself with
    // its report; nothing waits at a window.
    void refusedProductionLines_data() {
        QTest::addColumn<QStringList>("arguments"); // "@x" for the layout's path of x
        QTest::addColumn<QString>("refusal");
        using L = QStringList;
        const QString app = "@Products/TK100/1.1/tk100_app.pxdb";
        const QString missingFile = "File not found!\nSelect an existing file.";
        QTest::newRow("unknown product") << L{"TK-999", "99", app, "-d"} << "Unknown product: TK-999";
        QTest::newRow("unlisted port") << L{"TK-100", "COM42", app, "-d"} << "COM port not listed: COM42";
        QTest::newRow("a port link to nothing") << L{"TK-100", "7", app, "-d"} << "COM port not listed: COM7";
        QTest::newRow("missing file") << L{"TK-100", "99", "@Products/TK100/none.pxdb", "-d"} << missingFile;
        QTest::newRow("a folder as the file") << L{"TK-100", "99", "@Products", "-d"} << missingFile;
        QTest::newRow("a FIFO as the file") << L{"TK-100", "99", "@output/fifo.pxdb", "-d"} << missingFile;
        QTest::newRow("wrong extension")
            << L{"TK-100", "99", "@Config/hwconfig.xml", "-d"}
            << "File extension not compatible!\nUse only BIN or PXDB files.";
        QTest::newRow("missing web folder")
            << L{"TK-300E", "99", "@nowhere", "-dw"} << "The selected folder/file does not exists!";
    }

    void refusedProductionLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        ProgramLayout layout;
        QVERIFY(::mkfifo(layout.path("output/fifo.pxdb").c_str(), 0600) == 0);
        fs::create_directories(layout.ports());
        fs::create_symlink(layout.path("no-device"), layout.ports() / "COM7");
        std::ofstream(layout.report()) << "OK\r\nold\r\n";
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        std::vector<std::string> line;
        for (const QString& argument : arguments)
            line.push_back(argument.startsWith('@') ? layout.path(argument.mid(1).toStdString()).string()
                                                    : argument.toStdString());
        line.push_back("-prod");

        const Program run = layout.run(line);

        QCOMPARE(run.exitCode, 0); // -1 when it had not ended within the bound
        QCOMPARE(QString::fromStdString(fileText(layout.report())), "ERROR\r\n" + refusal + "\r\n");
        const std::string trace = fileText(layout.path("app/Fendra6Rls.log"));
        QVERIFY(trace.find(QString(refusal).replace("\n", "\r\n").toStdString()) != std::string::npos);
    }

    // Whatever the saved settings hold, a line naming a listed product, a listed
    // port and an existing file runs it.
    void staleSettingsDoNotStopAProductionLine_data() {
        QTest::addColumn<QString>("settings");
        QTest::newRow("no product") << "ProductType=-1";
        QTest::newRow("a product index past the list") << "ProductType=7";
        QTest::newRow("a saved file that is gone")
            << "UseExistingFile=0\r\nBinaryFileName=/nowhere/app.pxdb\r\nBinaryFileIdx=9";
        QTest::newRow("a saved port that is gone") << "COMnum=COM42";
    }

    void staleSettingsDoNotStopAProductionLine() {
        QFETCH(QString, settings);
        ProgramLayout layout;
        std::ofstream(layout.path("Config/Fendra.ini"), std::ios::binary)
            << "[SETTINGS]\r\n" << settings.toStdString() << "\r\n";
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));

        const Program run = layout.run({"TK-100", "99", imagePath, "-d", "-prod"});

        QCOMPARE(run.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(written.starts_with("OK\r\nDownload OK! "), (written + run.err).c_str());
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(served.controller(), Played::Mode0, bytes.size()) == bytes);
    }

    // An installed program's folder the user may not write, with an "OK" left by
    // an earlier run: a failing run never leaves that "OK" to be read as its own.
    void aStaleReportInAReadOnlyFolder_data() {
        QTest::addColumn<bool>("reportWritable");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("err"); // what standard error must hold; "" for nothing of the report
        // "@" stands for the layout's folder.
        const QString kernel = "Cannot read kernel!\n@Kernel/kernel_tk100.bin: No such file or directory";
        QTest::newRow("the report itself writable")
            << true << 0 << "ERROR\r\n" + kernel + "\r\n"
            << "";
        QTest::newRow("the report read-only")
            << false << 3 << "OK\r\nold\r\n"
            << "@app/progRep.txt cannot be written: Permission denied\nERROR\n" + kernel + "\n";
    }

    void aStaleReportInAReadOnlyFolder() {
        QFETCH(bool, reportWritable);
        QFETCH(int, exitCode);
        QFETCH(QString, report);
        QFETCH(QString, err);
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        ProgramLayout layout;
        report.replace("@", QString::fromStdString(layout.path("").string()));
        err.replace("@", QString::fromStdString(layout.path("").string()));
        fs::remove(layout.path("Kernel/kernel_tk100.bin")); // the run fails before the controller
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        testing_support::shareWithOtherUser(layout.path(""));
        ::chmod(layout.report().c_str(), reportWritable ? 0666 : 0444);
        ::chmod(layout.program().parent_path().c_str(), 0555);

        const Program run = layout.run({"TK-100", "99", imagePath, "-d", "-prod"}, true);
        ::chmod(layout.program().parent_path().c_str(), 0777);

        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QString::fromStdString(fileText(layout.report())), report);
        if (err.isEmpty())
            QVERIFY2(run.err.find("progRep.txt") == std::string::npos, run.err.c_str());
        else
            QVERIFY2(run.err.find(err.toStdString()) != std::string::npos, run.err.c_str());
    }

    // A production line's start that fails before its operation, with an "OK"
    // left by an earlier run: the run ends by itself (a generous bound, no time
    // asserted) and its report says ERROR and why, never the old "OK".
    void failedStarts_data() {
        QTest::addColumn<QString>("setup");  // what is put in the layout's way
        QTest::addColumn<QString>("report"); // "@" stands for the layout's folder; "*" ends a prefix
        const QString language = "ERROR\r\n@Language/Language.db: ";
        QTest::newRow("Language.db of 0 bytes") << "empty language" << language + "no such table: Translation\r\n";
        QTest::newRow("Language.db damaged") << "damaged language" << language + "file is not a database\r\n";
        QTest::newRow("Language.db unreadable, mode 000")
            << "unreadable language" << language + "Permission denied\r\n";
        QTest::newRow("the program folder's path too long")
            << "long path" << language + "unable to open database file\r\n";
        QTest::newRow("the catalogue a FIFO")
            << "catalogue FIFO"
            << "ERROR\r\nError reading configuration file: @Config/hwconfig.xml: a FIFO, not a regular file\r\n";
        const QString settings = "ERROR\r\nException not managed\nCannot read file @Config/Fendra.ini: ";
        QTest::newRow("the settings a FIFO") << "settings FIFO" << settings + "a FIFO, not a regular file\r\n";
        QTest::newRow("the settings a link to /dev/zero")
            << "settings zero" << settings + "a device, not a regular file\r\n";
        QTest::newRow("the kernel a FIFO")
            << "kernel FIFO"
            << "ERROR\r\nCannot read kernel!\n@Kernel/kernel_tk100.bin: a FIFO, not a regular file\r\n";
        QTest::newRow("an empty kernel")
            << "empty kernel" << "ERROR\r\nCannot read kernel!\n@Kernel/kernel_tk100.bin: the file is empty\r\n";
        // Qt cannot reach the display it is told of (one nobody serves): its own words.
        QTest::newRow("a display that is not there") << "display gone" << "ERROR\r\n*";
    }

    void failedStarts() {
        QFETCH(QString, setup);
        QFETCH(QString, report);
        const bool otherUser = setup == "unreadable language";
        if (otherUser) {
            if (const std::string why = testing_support::whyModesCannotCount(); !why.empty()) QSKIP(why.c_str());
        }
        // Past SQLite's limit on a file name with its folders.
        ProgramLayout layout(setup == "long path" ? std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                                                        std::string(200, 'f')
                                                  : "");
        report.replace("@", QString::fromStdString(layout.path("").string()));
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        const auto fifo = [&layout](const char* relative) {
            fs::remove(layout.path(relative));
            QVERIFY(::mkfifo(layout.path(relative).c_str(), 0600) == 0);
        };
        std::vector<std::string> environment;
        if (setup == "empty language") std::ofstream(layout.path("Language/Language.db"), std::ios::trunc);
        if (setup == "damaged language")
            std::ofstream(layout.path("Language/Language.db"), std::ios::trunc) << std::string(4096, 'x');
        if (setup == "catalogue FIFO") fifo("Config/hwconfig.xml");
        if (setup == "settings FIFO") fifo("Config/Fendra.ini");
        if (setup == "settings zero") fs::create_symlink("/dev/zero", layout.path("Config/Fendra.ini"));
        if (setup == "kernel FIFO") fifo("Kernel/kernel_tk100.bin");
        if (setup == "empty kernel") std::ofstream(layout.path("Kernel/kernel_tk100.bin"), std::ios::trunc);
        if (setup == "display gone") environment = {"DISPLAY=:64999", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        // The user's folder of a short path: the font library leaks on long ones.
        const testing_support::TempDir user;
        if (setup == "long path") environment = {"XDG_CONFIG_HOME=" + user.path().string()};
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        if (otherUser) {
            testing_support::shareWithOtherUser(layout.path(""));
            ::chmod(layout.path("Language/Language.db").c_str(), 0);
        }

        const Program run = layout.run({"TK-100", "99", imagePath, "-d", "-prod"}, otherUser, environment);

        // -1 when it had not ended within the bound.
        QVERIFY2(run.exitCode == 0, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        const QString written = QString::fromStdString(fileText(layout.report()));
        if (report.endsWith('*'))
            QVERIFY2(written.startsWith(report.chopped(1)) && written.size() > report.size(), qPrintable(written));
        else
            QCOMPARE(written, report);
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(served.controller(), Played::Mode0, bytes.size()) != bytes);
    }

    // Runs that once waited or aborted: with no display at all a production line
    // runs offscreen by itself, and a FIFO in the trace log's place is not written.
    void runsThatNeverWait_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("err"); // what standard error must hold
        QTest::newRow("no display") << "no display" << "";
        QTest::newRow("the trace log a FIFO") << "log FIFO" << "@app/Fendra6Rls.log is not written: a FIFO, not a regular file";
    }

    void runsThatNeverWait() {
        QFETCH(QString, setup);
        QFETCH(QString, err);
        ProgramLayout layout;
        err.replace("@", QString::fromStdString(layout.path("").string()));
        std::vector<std::string> environment;
        if (setup == "no display") environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        if (setup == "log FIFO") QVERIFY(::mkfifo(layout.path("app/Fendra6Rls.log").c_str(), 0600) == 0);
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";

        const Program run = layout.run({"TK-100", "99", imagePath, "-d", "-prod"}, false, environment);

        QCOMPARE(run.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(written.starts_with("OK\r\nDownload OK! "), (written + run.err).c_str());
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(served.controller(), Played::Mode0, bytes.size()) == bytes);
        QVERIFY2(run.err.find(err.toStdString()) != std::string::npos, run.err.c_str());
    }

    // The report of an earlier run is gone at every start, an interactive one too,
    // before the window waits for its user.
    void aStaleReportIsGoneAtAnInteractiveStart() {
        ProgramLayout layout;
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        testing_support::ChildProcess child(
            {layout.program().string(), "two", "arguments"}, layout.path("output"),
            {"QT_QPA_PLATFORM=offscreen", "FENDRA_PORT_DIR=" + layout.ports().string(),
             "XDG_CONFIG_HOME=" + layout.path("user").string()});
        QVERIFY(QTest::qWaitFor([&] { return !fs::exists(layout.report()) || !child.running(); },
                                std::chrono::milliseconds(runBound).count()));
        QVERIFY2(child.running(), child.err().c_str()); // the window waits for its user
        QVERIFY(!fs::exists(layout.report()));
    }
};

QTEST_GUILESS_MAIN(ProgramRun)
#include "ProgramRunTest.moc"
