// Production runs end to end: the built program, copied with the demo set into a
// folder of the test's own, runs as a process on the offscreen platform against a
// controller this test serves on a pseudo-terminal as COM99, on the real clock.
// Runs whose window is closed run on an X server of their own.
#include "ProgramLayout.h"
#include "XServer.h"

#include <pwd.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

using namespace program_testing;

class ProgramRun : public QObject {
    Q_OBJECT

private slots:
    void runs_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("played");
        QTest::addColumn<QString>("image"); // below Products/
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<bool>("kernelThere");
        QTest::addColumn<QString>("report"); // a pattern; the earlier one emptied where none is written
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
            << true << "" << true;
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
        const std::string written = fileText(layout.report());
        QVERIFY2(std::regex_match(written, std::regex(report.toStdString())), written.c_str());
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

    // The file a line names is the file read or written, byte for byte: beside it
    // lies the file a name converted through the screen, or stripped of its
    // quotes, would have named instead.
    void theFileNamedIsTheFileUsed_data() {
        QTest::addColumn<QByteArray>("name");     // the file's name
        QTest::addColumn<QByteArray>("argument"); // as the line gives it, %1 for the folder
        QTest::addColumn<QByteArray>("twin");     // "" for none
        QTest::addColumn<bool>("upload");
        const std::tuple<const char*, const char*, const char*, const char*> names[] = {
            {"Latin-1 byte", "caf\xe9.pxdb", "%1/caf\xe9.pxdb", "caf\xef\xbf\xbd.pxdb"},
            {"quote inside", "a\"b.pxdb", "%1/a\"b.pxdb", "ab.pxdb"},
            {"in enclosing quotes", "quoted.pxdb", "\"%1/quoted.pxdb\"", ""},
            {"spaces", "my app v2.pxdb", "%1/my app v2.pxdb", ""},
            {"UTF-8", "caf\xc3\xa9 \xce\xa9.pxdb", "%1/caf\xc3\xa9 \xce\xa9.pxdb", ""}};
        for (const bool upload : {false, true})
            for (const auto& [label, name, argument, twin] : names)
                QTest::newRow(
                    qPrintable(QString("%1, %2").arg(label, upload ? "upload" : "download")))
                    << QByteArray(name) << QByteArray(argument) << QByteArray(twin) << upload;
    }

    void theFileNamedIsTheFileUsed() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, twin);
        QFETCH(bool, upload);
        ProgramLayout layout;
        shrinkMode1Flash(layout);
        const fs::path folder = layout.path("names");
        fs::create_directories(folder);
        const std::string image = fileText(layout.path("Products/TK100/1.1/tk100_app.pxdb"));
        const std::string named = upload ? std::string("old content") : image;
        std::ofstream(folder / name.toStdString(), std::ios::binary) << named;
        if (!twin.isEmpty())
            std::ofstream(folder / twin.toStdString(), std::ios::binary)
                << std::string(image.rbegin(), image.rend());
        const std::map<std::string, std::string> before = filesIn(folder);
        sim::ServedController served(99, layout.ports(),
                                     upload ? playingFilledMode1(layout)
                                            : playing(layout, "TK-100", Played::Mode0));

        std::string line = argument.toStdString();
        line.replace(line.find("%1"), 2, folder.string());
        const Program run =
            layout.run({upload ? "TK-200" : "TK-100", "99", line, upload ? "-u" : "-d", "-prod"});

        QCOMPARE(run.exitCode, 0);
        const std::string report = fileText(layout.report());
        QVERIFY2(report.starts_with("OK\r\n"), (report + run.err).c_str());
        std::map<std::string, std::string> after = filesIn(folder);
        if (upload) {
            const bVect flash = served.controller().mode1State().flash().read(0x080000, smallFlash);
            QCOMPARE(after[name.toStdString()], std::string(flash.begin(), flash.end()));
            QCOMPARE(after[name.toStdString()], std::string(smallFlash, '\x5A'));
            after[name.toStdString()] = named; // no other file appeared or changed
        } else {
            QVERIFY(flashed(served.controller(), Played::Mode0, image.size()) == image);
        }
        QVERIFY(after == before);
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

    // The window of a production run closed in the middle of its transfer, as
    // its close button does: the run stops, its report says so, the upload's
    // file stays as it was, and the port is free for the next run.
    void closedInTheMiddle_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("request"); // the controller has taken it ...
        QTest::addColumn<QString>("end"); // the trace log's end of the run
        QTest::newRow("download") << "-d" << int(sim::Request::Kernel1Data)
                                  << "End of operation Download: Aborted; result: \"Aborted! \"; "
                                     "phase: \"Finished: Download aborted!\"";
        QTest::newRow("upload") << "-u" << int(sim::Request::Kernel1Read)
                                << "End of operation Upload: Aborted; result: \"Aborted! \"; "
                                   "phase: \"Finished: Upload aborted!\"";
    }

    void closedInTheMiddle() {
        QFETCH(QString, action);
        QFETCH(int, request);
        QFETCH(QString, end);
        testing_support::XServer x;
        QVERIFY2(!x.display().empty(), "Xvfb did not start (scripts/setup installs it)");
        ProgramLayout layout;
        std::ofstream(layout.report()) << "stale";
        const std::string application = layout.path("Products/TK200/2.0/tk200_app.pxdb").string();
        const std::string upload = layout.path("user/upload.pxdb").string();
        const std::string usersFile = "the user's earlier upload";
        std::ofstream(upload, std::ios::binary) << usersFile;
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-200", Played::Mode1));
        const auto taken = [&served, request] {
            int n = 0;
            for (const auto& e : served.controller().exchanges())
                n += e.request == sim::Request(request);
            return n;
        };

        const auto run = layout.start({"TK-200", "99", action == "-u" ? upload : application,
                                       action.toStdString(), "-prod"},
                                      x.display());
        // In the middle: ten blocks of many.
        QVERIFY(QTest::qWaitFor([&] { return taken() >= 10 || !run->running(); }, 120000));
        const std::vector<xcb_window_t> windows = x.closableWindows();
        QCOMPARE(windows.size(), size_t{1});
        x.close(windows[0]);
        const int takenAtTheClose = taken();

        const int exitCode = run->finish(runBound);
        QVERIFY2(exitCode == 0, (std::to_string(exitCode) + ": " + run->err()).c_str());
        QCOMPARE(QString::fromStdString(fileText(layout.report())), QString("ERROR\r\nAborted! \r\n"));
        QCOMPARE(fileText(upload), usersFile);
        // Within a block or so of the close, nowhere near the end.
        QVERIFY2(taken() < takenAtTheClose + 5, qPrintable(QString::number(taken())));
        // The trace log's last lines name the close and the outcome.
        std::vector<std::string> lines;
        std::istringstream trace(fileText(layout.path("app/Fendra6Rls.log")));
        for (std::string line; std::getline(trace, line);)
            if (line.find_first_not_of("\r") != std::string::npos) lines.push_back(line);
        QVERIFY(lines.size() >= 2);
        const std::string last = lines[lines.size() - 2] + "\n" + lines.back();
        QVERIFY2(lines[lines.size() - 2].find("The window was closed during the operation: abort requested") !=
                     std::string::npos,
                 last.c_str());
        QVERIFY2(lines.back().find(end.toStdString()) != std::string::npos, last.c_str());

        // The port is free: the next run takes it.
        const Program next = layout.run({"TK-200", "99", application, "-d", "-prod"});
        QCOMPARE(next.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(written.starts_with("OK\r\nDownload OK! "), (written + next.err).c_str());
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
        // Sparse: it takes no room on the disk, and the program takes none in memory for it.
        QTest::newRow("an application file of 1 TB")
            << "huge application"
            << "ERROR\r\nCannot read program!\n@Products/TK100/1.1/tk100_app.pxdb: File too large\r\n";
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
        const std::string bytes = fileText(imagePath);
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
        if (setup == "huge application") fs::resize_file(imagePath, std::uintmax_t{1} << 40);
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
        QVERIFY(flashed(served.controller(), Played::Mode0, bytes.size()) != bytes);
    }

    // Runs that once waited or aborted: with no display at all a production line
    // runs offscreen by itself, and a FIFO in the trace log's place is not written.
    void runsThatNeverWait_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("err"); // what standard error must hold
        QTest::addColumn<QString>("log"); // what the trace log must hold
        QTest::newRow("no display") << "no display" << "" << "";
        QTest::newRow("the trace log a FIFO")
            << "log FIFO" << "@app/Fendra6Rls.log is not written: a FIFO, not a regular file" << "";
        QTest::newRow("the user's program settings a FIFO")
            << "user settings FIFO" << ""
            << "@user/TOLVEK/Fendra.ini is not read: a FIFO, not a regular file";
        // Only the user's own file is read: the organisation's file beside it and the
        // system's copies in every XDG_CONFIG_DIRS folder are never opened.
        QTest::newRow("the system's and the organisation's program settings FIFOs")
            << "other settings FIFOs" << "" << "";
    }

    void runsThatNeverWait() {
        QFETCH(QString, setup);
        QFETCH(QString, err);
        QFETCH(QString, log);
        ProgramLayout layout;
        err.replace("@", QString::fromStdString(layout.path("").string()));
        log.replace("@", QString::fromStdString(layout.path("").string()));
        std::vector<std::string> environment;
        if (setup == "no display") environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
        if (setup == "log FIFO") QVERIFY(::mkfifo(layout.path("app/Fendra6Rls.log").c_str(), 0600) == 0);
        if (setup == "user settings FIFO") {
            fs::create_directories(layout.path("user/TOLVEK"));
            QVERIFY(::mkfifo(layout.path("user/TOLVEK/Fendra.ini").c_str(), 0600) == 0);
        }
        if (setup == "other settings FIFOs") {
            for (const char* folder : {"system/first/TOLVEK", "system/second/TOLVEK", "user/TOLVEK"})
                fs::create_directories(layout.path(folder));
            for (const char* fifo : {"system/first/TOLVEK/Fendra.ini", "system/first/TOLVEK.ini",
                                     "system/second/TOLVEK/Fendra.ini", "system/second/TOLVEK.ini",
                                     "user/TOLVEK.ini"})
                QVERIFY(::mkfifo(layout.path(fifo).c_str(), 0600) == 0);
            environment = {"XDG_CONFIG_DIRS=" + layout.path("system/first").string() + ":" +
                           layout.path("system/second").string()};
        }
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
        if (!log.isEmpty()) {
            const std::string trace = fileText(layout.path("app/Fendra6Rls.log"));
            QVERIFY2(trace.find(log.toStdString()) != std::string::npos, trace.c_str());
        }
    }

    // The report of an earlier run is emptied at every start, an interactive one
    // too, before the window waits for its user.
    void aStaleReportIsGoneAtAnInteractiveStart() {
        ProgramLayout layout;
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        testing_support::ChildProcess child(
            {layout.program().string(), "two", "arguments"}, layout.path("output"),
            {"QT_QPA_PLATFORM=offscreen", "FENDRA_PORT_DIR=" + layout.ports().string(),
             "XDG_CONFIG_HOME=" + layout.path("user").string()});
        QVERIFY(QTest::qWaitFor([&] { return fs::file_size(layout.report()) == 0 || !child.running(); },
                                std::chrono::milliseconds(runBound).count()));
        QVERIFY2(child.running(), child.err().c_str()); // the window waits for its user
        QCOMPARE(fs::file_size(layout.report()), std::uintmax_t{0});
    }

    // A shared sticky folder where another user's link names root's file: an
    // upload run by root into that link ends at once, before the controller is
    // read, with the reason, and root's file stays as it was.
    void anUploadIntoAnotherUsersLinkInAStickyFolder() {
        if (!testing_support::runningAsRoot()) QSKIP("another user's link takes root to make");
        ProgramLayout layout;
        shrinkMode1Flash(layout);
        const fs::path shared = layout.path("shared");
        const fs::path rootsFile = layout.path("root/keep.pxdb");
        fs::create_directories(shared);
        fs::create_directories(rootsFile.parent_path());
        std::ofstream(rootsFile, std::ios::binary) << "root's own file";
        const fs::path link = shared / "up.pxdb";
        fs::create_symlink(rootsFile, link);
        QCOMPARE(::lchown(link.c_str(), testing_support::otherUserId, testing_support::otherGroupId), 0);
        ::chmod(shared.c_str(), 01777);
        sim::ServedController served(99, layout.ports(), playingFilledMode1(layout));

        const Program run = layout.run({"TK-200", "99", link.string(), "-u", "-prod"});

        QVERIFY2(run.exitCode == 0, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        QCOMPARE(QString::fromStdString(fileText(layout.report())),
                 QString::fromStdString("ERROR\r\nUploading error: " + link.string() + ": Permission denied\r\n"));
        QCOMPARE(fileText(rootsFile), std::string("root's own file"));
        QVERIFY(fs::is_symlink(link));
        QCOMPARE(std::distance(fs::directory_iterator(shared), {}), 1);
        QVERIFY(served.controller().exchanges().empty());
    }

    // Limits and a standard error nobody reads: each run ends by itself with the
    // truth in its report (exit status 0, never a signal's), and no file it must
    // not touch changes.
    void limitsAndAStandardErrorNobodyReads_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("report"); // "@" stands for the layout's folder; "*" ends a prefix
        const QString kernel = "ERROR\r\nCannot read kernel!\n@Kernel/kernel_tk100.bin: No such file or directory\r\n";
        QTest::newRow("an upload larger than the file size limit")
            << "upload over the limit" << "ERROR\r\nUploading error: @user/upload.pxdb: File too large\r\n";
        QTest::newRow("a trace log beyond the file size limit") << "log over the limit" << "OK\r\nDownload OK! *";
        QTest::newRow("standard error closed") << "closed" << kernel;
        QTest::newRow("standard error into a pipe nobody reads") << "pipe" << kernel;
    }

    void limitsAndAStandardErrorNobodyReads() {
        QFETCH(QString, setup);
        QFETCH(QString, report);
        ProgramLayout layout;
        report.replace("@", QString::fromStdString(layout.path("").string()));
        const bool upload = setup == "upload over the limit";
        if (upload) shrinkMode1Flash(layout);
        const fs::path log = layout.path("app/Fendra6Rls.log");
        const std::string earlierLog(8192, 'L');
        std::ofstream(log, std::ios::binary) << earlierLog;
        const fs::path uploaded = layout.path("user/upload.pxdb");
        std::ofstream(uploaded, std::ios::binary) << "the user's earlier upload";
        if (setup == "closed" || setup == "pipe") fs::remove(layout.path("Kernel/kernel_tk100.bin"));
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        sim::ServedController served(99, layout.ports(),
                                     upload ? playingFilledMode1(layout) : playing(layout, "TK-100", Played::Mode0));
        const std::string image = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        // The upload reads 0x800 bytes, past a limit of 1 KB; the settings and the report fit.
        const std::vector<std::string> limited{"/usr/bin/prlimit", "--fsize=1024"};
        using StandardError = testing_support::ChildProcess::StandardError;
        const StandardError standardError = setup == "closed" ? StandardError::Closed
                                            : setup == "pipe" ? StandardError::PipeWithoutReader
                                                              : StandardError::File;
        if (standardError == StandardError::File && ::access(limited[0].c_str(), X_OK) != 0)
            QSKIP("prlimit is not here to set the limit");

        const Program run = layout.runAfter(
            standardError == StandardError::File ? limited : std::vector<std::string>{},
            upload ? std::vector<std::string>{"TK-200", "99", uploaded.string(), "-u", "-prod"}
                   : std::vector<std::string>{"TK-100", "99", image, "-d", "-prod"},
            {}, standardError);

        QVERIFY2(run.exitCode == 0, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        const QString written = QString::fromStdString(fileText(layout.report()));
        if (report.endsWith('*'))
            QVERIFY2(written.startsWith(report.chopped(1)), qPrintable(written));
        else
            QCOMPARE(written, report);
        QCOMPARE(fileText(uploaded), std::string("the user's earlier upload"));
        // No temporary left beside it ("fendra" is the program's own folder of the user's configuration).
        const fs::directory_iterator userFiles(layout.path("user"));
        QCOMPARE(std::count_if(begin(userFiles), end(userFiles),
                               [](const fs::directory_entry& entry) { return entry.path().filename() != "fendra"; }),
                 1);
        if (setup == "log over the limit") {
            QVERIFY(fileText(log) == earlierLog); // its lines are lost, nothing else
        } else if (standardError != StandardError::File) {
            // The log's own lines, and nothing meant for standard error in any file.
            const std::string trace = fileText(log);
            QVERIFY(trace.find("Cannot read kernel!") != std::string::npos);
            QCOMPARE(std::distance(fs::directory_iterator(layout.path("app")), {}), 3);
        }
    }

    // Window runs treat Qt's runtime folder as a production line does: where none
    // is named, or a relative one, and where the user's configuration is named
    // relatively (the XDG rule ignores relative paths), nothing reaches standard
    // error, nothing is made under the temporary folder or in the current folder,
    // and the runtime folder is the user's own beside the program's files.
    void windowRunsLeaveNoTrace_data() {
        // The switches after product, port and file; "window" for no arguments at all.
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR
        QTest::newRow("interactive") << QStringList{"window"} << "";
        QTest::newRow("four arguments") << QStringList{"-d"} << "";
        QTest::newRow("-v, a relative runtime folder") << QStringList{"-d", "-v"} << "runtime";
        QTest::newRow("-vm") << QStringList{"-d", "-vm"} << "";
    }

    void windowRunsLeaveNoTrace() {
        QFETCH(QStringList, switches);
        QFETCH(QString, runtime);
        testing_support::XServer x;
        QVERIFY2(!x.display().empty(), "Xvfb did not start (scripts/setup installs it)");
        ProgramLayout layout;
        for (const char* folder : {"tmp", "current", "home"})
            fs::create_directories(layout.path(folder));
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        std::vector<std::string> arguments;
        const bool interactive = switches == QStringList{"window"};
        if (!interactive) {
            arguments = {"TK-100", "99", layout.path("Products/TK100/1.1/tk100_app.pxdb").string()};
            for (const QString& s : switches)
                arguments.push_back(s.toStdString());
        }

        const auto run = layout.start(
            arguments, x.display(),
            {"TMPDIR=" + layout.path("tmp").string(), "XDG_RUNTIME_DIR=" + runtime.toStdString(),
             "XDG_CONFIG_HOME=config", "HOME=" + layout.path("home").string()},
            {"/usr/bin/env", "-C", layout.path("current").string()});
        // A run that waits for its user, once its operation has ended: its last
        // window closed (the result window is the last), it ends.
        if (switches.size() != 1 || interactive) {
            const std::size_t windows = switches.contains("-vm") ? 2 : 1;
            const auto ended = [&layout] {
                return fileText(layout.path("app/Fendra6Rls.log")).find("End of operation") !=
                       std::string::npos;
            };
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return !run->running() ||
                           ((interactive || ended()) && x.closableWindows().size() == windows);
                },
                std::chrono::milliseconds(runBound).count()));
            if (run->running()) x.close(x.closableWindows().back());
        }

        const int exitCode = run->finish(runBound);
        QVERIFY2(exitCode == 0, (std::to_string(exitCode) + ": " + run->err()).c_str());
        QCOMPARE(QString::fromStdString(run->err()), QString());
        QVERIFY(fs::is_empty(layout.path("tmp")));
        QVERIFY(fs::is_empty(layout.path("current")));
        QVERIFY(fs::is_directory(layout.path("home/.config/fendra/runtime")));
    }

    // A user without a name, and without a home, shares no runtime folder with
    // others of its kind: its own is named by its number.
    void aUserWithoutANameHasARuntimeFolderOfItsOwn() {
        if (!testing_support::runningAsRoot())
            QSKIP("only root runs the program as a user without a name");
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        const uid_t nameless = 54321;
        if (::getpwuid(nameless)) QSKIP("the user database names uid 54321");
        ProgramLayout layout;
        fs::create_directories(layout.path("tmp"));
        // Listed, so the line is run and ends by itself; whether the user may open it does not
        // matter.
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        testing_support::shareWithOtherUser(layout.path(""));
        const std::string number = std::to_string(nameless);

        const Program run = layout.runAfter(
            {"/usr/bin/setpriv", "--reuid=" + number, "--regid=" + number, "--clear-groups"},
            {"TK-100", "99", layout.path("Products/TK100/1.1/tk100_app.pxdb").string(), "-d"},
            {"TMPDIR=" + layout.path("tmp").string(),
             "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "HOME="});

        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.find("XDG_RUNTIME_DIR") == std::string::npos, run.err.c_str());
        std::vector<std::string> made;
        for (const fs::directory_entry& entry : fs::directory_iterator(layout.path("tmp")))
            made.push_back(entry.path().filename().string());
        QCOMPARE(made, std::vector<std::string>{"fendra-runtime-" + number});
        struct stat status {};
        QVERIFY(::lstat(layout.path("tmp/fendra-runtime-" + number).c_str(), &status) == 0);
        QVERIFY(S_ISDIR(status.st_mode) && status.st_uid == nameless &&
                (status.st_mode & 07777) == 0700);
    }
};

QTEST_GUILESS_MAIN(ProgramRun)
#include "ProgramRunTest.moc"
