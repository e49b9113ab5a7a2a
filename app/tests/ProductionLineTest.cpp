// Production lines as processes, where one once hung, told too little or wrote
// noise: threads that cannot start, ports that cannot open, operations a
// product's download mode does not have, arguments Qt once took for its own,
// two links to one port, too few descriptors, and what a good run leaves
// behind. Also the read-back README gives a line that needs a verified flash.
#include "ProgramLayout.h"
#include "XServer.h"

#include "app/ProgramExit.h"

#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace program_testing;

namespace {

const QString okReport = "OK\r\nDownload OK! \nElapsed Time: [0-9]+ min and [0-9]+ sec!\r\n";

// A user no other test runs as: a limit on threads counts every process of its user.
constexpr int limitedUser = 64711;

// Why runs under a limit of the user's threads cannot be made here; empty when they can.
std::string whyNoThreadLimit() {
    if (!testing_support::runningAsRoot())
        return "a limit on threads counts every process of the user: a user of the test's own "
               "needs root";
    if (::access("/usr/bin/prlimit", X_OK) != 0) return "no prlimit to set the limits";
    return testing_support::whyModesCannotCount();
}

// The commands that start the program under limits ("--nproc=1", ...), as
// limitedUser when asked to.
std::vector<std::string> underLimits(const std::vector<std::string>& limits, bool asLimitedUser) {
    std::vector<std::string> prefix{"/usr/bin/prlimit"};
    prefix.insert(prefix.end(), limits.begin(), limits.end());
    prefix.push_back("--");
    if (asLimitedUser) {
        const std::string user = std::to_string(limitedUser);
        prefix.insert(prefix.end(),
                      {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
    }
    return prefix;
}

// The served controller's line, open to every user as a device of the dialout group would be.
void shareLine(const sim::ServedController& served) {
    ::chmod(served.devicePath().c_str(), 0666);
}

bool matches(const std::string& text, const QString& pattern) {
    return std::regex_match(text, std::regex(pattern.toStdString()));
}

// One byte pattern of the length that holds no 0x5A, the byte an untouched flash holds.
std::string imageOf(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 0x50);
    return bytes;
}

// The demo's products of download modes 0 and 1, each with an application of its own.
void productsOfModesZeroAndOne() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("played");
    QTest::addColumn<QString>("image");
    QTest::newRow("mode 0") << "TK-100" << int(Played::Mode0) << "TK100/1.1/tk100_app.pxdb";
    QTest::newRow("mode 1") << "TK-200" << int(Played::Mode1) << "TK200/2.0/tk200_app.pxdb";
}

} // namespace

class ProductionLine : public QObject {
    Q_OBJECT

private slots:
    // A run whose threads cannot be made ends by itself, its report saying why:
    // the engine's own thread, or one of Qt's on an X server. On the offscreen
    // platform the window is never painted: two threads, the program's and the
    // engine's, are all a run needs.
    void threadsThatCannotStart_data() {
        QTest::addColumn<QStringList>("limits");
        QTest::addColumn<bool>("limitedUser");
        QTest::addColumn<bool>("onDisplay");
        QTest::addColumn<QString>("report"); // a pattern
        QTest::addColumn<bool>("reportWritable");
        using L = QStringList;
        const QString noEngine =
            "ERROR\r\nCannot start the download engine: Resource temporarily unavailable\r\n";
        const QString noQtThread = "ERROR\r\nQThread::start: Thread creation error \\(Resource "
                                   "temporarily unavailable\\)\r\n";
        QTest::newRow("no thread left for the user (RLIMIT_NPROC)")
            << L{"--nproc=1"} << true << false << noEngine << true;
        // A thread's stack takes the size the stack limit gives: 1 GiB, more than
        // the address space left to the whole program.
        QTest::newRow("no address space for the engine's stack (RLIMIT_AS)")
            << L{"--as=805306368", "--stack=1073741824"} << false << false << noEngine << true;
        QTest::newRow("no thread for Qt's own on an X server")
            << L{"--nproc=2"} << true << true << noQtThread << true;
        // Standard error and the exit status tell the outcome instead.
        QTest::newRow("no thread for Qt's own, the report read-only")
            << L{"--nproc=2"} << true << true << "OK\r\nold\r\n"
            << false;
        QTest::newRow("two threads are all a run needs")
            << L{"--nproc=2"} << true << false << okReport << true;
    }

    void threadsThatCannotStart() {
        QFETCH(QStringList, limits);
        QFETCH(bool, limitedUser);
        QFETCH(bool, onDisplay);
        QFETCH(QString, report);
        QFETCH(bool, reportWritable);
        if (const std::string why = whyNoThreadLimit(); !why.empty()) QSKIP(why.c_str());
#ifdef FENDRA_PROGRAM_SANITIZED
        if (limits.join(' ').contains("--as="))
            QSKIP("the sanitizers reserve more address space than any limit on it leaves");
#endif
        std::unique_ptr<testing_support::XServer> x;
        if (onDisplay) {
            x = std::make_unique<testing_support::XServer>();
            QVERIFY2(!x->display().empty(), "Xvfb did not start (scripts/setup installs it)");
        }
        ProgramLayout layout;
        std::ofstream(layout.report()) << "OK\r\nold\r\n";
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        testing_support::shareWithOtherUser(layout.path(""));
        shareLine(served);
        if (!reportWritable) {
            ::chmod(layout.report().c_str(), 0444);
            ::chmod(layout.program().parent_path().c_str(), 0555);
        }
        std::vector<std::string> limitList;
        for (const QString& limit : limits)
            limitList.push_back(limit.toStdString());
        // The leak check at the end would need a thread of its own.
        std::vector<std::string> environment{"ASAN_OPTIONS=detect_leaks=0"};
        if (onDisplay)
            for (const std::string& variable : layout.onDisplay(x->display()))
                environment.push_back(variable);

        const Program run =
            layout.runAfter(underLimits(limitList, limitedUser),
                            {"TK-100", "99", imagePath, "-d", "-prod"}, environment);
        ::chmod(layout.program().parent_path().c_str(), 0777);

        // -1 when it had not ended within the bound.
        const int exitCode = reportWritable ? 0 : reportNotWrittenExitStatus;
        QVERIFY2(run.exitCode == exitCode, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, report), (written + run.err).c_str());
        if (!reportWritable)
            QVERIFY2(run.err.find(
                         "progRep.txt cannot be written: Permission denied\nERROR\nQThread::start: "
                         "Thread creation error (Resource temporarily unavailable)") !=
                         std::string::npos,
                     run.err.c_str());
        const std::string bytes = fileText(imagePath);
        QCOMPARE(flashed(served.controller(), Played::Mode0, bytes.size()) == bytes,
                 report == okReport);
    }

    // A port that cannot be opened: the report names the cause on the line after
    // "Cannot open COM port N", and the trace log tells that nothing answered.
    void portsThatCannotOpen_data() {
        QTest::addColumn<QString>("port");  // what the port's link leads to
        QTest::addColumn<QString>("cause"); // "@" stands for the link
        QTest::newRow("a file") << "file"
                                << "COM5: @ is not a serial device";
        QTest::newRow("a folder") << "folder"
                                  << "COM5: @ is a folder, not a serial device";
        QTest::newRow("a FIFO") << "fifo"
                                << "COM5: @ is not a serial device";
        QTest::newRow("held by another program") << "held"
                                                 << "COM5 is in use by another program";
    }

    void portsThatCannotOpen() {
        QFETCH(QString, port);
        QFETCH(QString, cause);
        ProgramLayout layout;
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        const fs::path link = layout.ports() / "COM5";
        cause.replace("@", QString::fromStdString(link.string()));
        const fs::path target = layout.path("output/port");
        if (port == "file") std::ofstream(target) << "x";
        if (port == "folder") fs::create_directory(target);
        if (port == "fifo") QVERIFY(::mkfifo(target.c_str(), 0600) == 0);
        fs::create_symlink(port == "held" ? fs::path(served.devicePath()) : target, link);
        // Another program holds the line as the program itself would.
        const int holder =
            ::open(served.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(holder >= 0);
        if (port == "held") QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        std::ofstream(layout.report()) << "OK\r\nold\r\n";

        const Program run =
            layout.run({"TK-100", "COM5", layout.path("Products/TK100/1.1/tk100_app.pxdb").string(),
                        "-d", "-prod"});
        ::close(holder);

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromStdString(fileText(layout.report())),
                 "ERROR\r\nCannot open COM port 5\n" + cause + "\r\n");
        const std::string trace = fileText(layout.path("app/Fendra6Rls.log"));
        QVERIFY2(trace.find("Controller connected") == std::string::npos, trace.c_str());
        QVERIFY2(trace.find("No controller answered the identity read on COM5") !=
                     std::string::npos,
                 trace.c_str());
    }

    // An operation the product's download mode does not have ends with ERROR,
    // the operation's failure text and a line that says so, before the port is
    // opened; the user's file stays as it was and the trace log calls the run failed.
    void operationsTheModeDoesNotHave_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("played");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("end");
        QTest::newRow("upload, mode 0")
            << "TK-100" << int(Played::Mode0) << "-u"
            << "Uploading error\nThe product's download mode 0 has no upload"
            << "End of operation Upload: Failed";
        QTest::newRow("web site, mode 0")
            << "TK-100" << int(Played::Mode0) << "-dw"
            << "File transfer error\nThe product's download mode 0 has no web site"
            << "End of operation Web site: Failed";
        QTest::newRow("web site, mode 1")
            << "TK-200" << int(Played::Mode1) << "-dw"
            << "File transfer error\nThe product's download mode 1 has no web site"
            << "End of operation Web site: Failed";
    }

    void operationsTheModeDoesNotHave() {
        QFETCH(QString, product);
        QFETCH(int, played);
        QFETCH(QString, action);
        QFETCH(QString, result);
        QFETCH(QString, end);
        ProgramLayout layout;
        const fs::path site = layout.path("site");
        fs::create_directories(site);
        std::ofstream(site / "index.htm") << "<html/>";
        const std::string usersFile = "the user's own program";
        std::ofstream(layout.path("user/app.pxdb"), std::ios::binary) << usersFile;
        sim::ServedController served(99, layout.ports(),
                                     playing(layout, product.toStdString(), Played(played)));

        const Program run = layout.run(
            {product.toStdString(), "99",
             action == "-u" ? layout.path("user/app.pxdb").string() : site.string(),
             action.toStdString(), "-prod"});

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromStdString(fileText(layout.report())), "ERROR\r\n" + result + "\r\n");
        QCOMPARE(fileText(layout.path("user/app.pxdb")), usersFile);
        const std::string trace = fileText(layout.path("app/Fendra6Rls.log"));
        QVERIFY2(trace.find(end.toStdString()) != std::string::npos, trace.c_str());
        QVERIFY2(trace.find("Open COM") == std::string::npos, trace.c_str());
    }

    // "-de" on a product of download mode 0 or 1 writes the application and
    // reports it as "-d" does.
    void aPagesRunOfModesZeroAndOneSaysDownloadOk_data() {
        productsOfModesZeroAndOne();
    }

    void aPagesRunOfModesZeroAndOneSaysDownloadOk() {
        QFETCH(QString, product);
        QFETCH(int, played);
        QFETCH(QString, image);
        ProgramLayout layout;
        const std::string imagePath = layout.path("Products/" + image.toStdString()).string();
        sim::ServedController served(99, layout.ports(),
                                     playing(layout, product.toStdString(), Played(played)));

        const Program run = layout.run({product.toStdString(), "99", imagePath, "-de", "-prod"});

        QCOMPARE(run.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, okReport), (written + run.err).c_str());
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(served.controller(), Played(played), bytes.size()) == bytes);
    }

    // Qt is given none of the line's arguments: its option names are an action
    // like any other (which downloads) or a file name like any other.
    void theArgumentsAreTheProgramsOwn_data() {
        QTest::addColumn<QStringList>("arguments"); // "@x" for the layout's path of x
        QTest::addColumn<QString>("report");
        using L = QStringList;
        const QString app = "@Products/TK100/1.1/tk100_app.pxdb";
        const QString missingFile = "ERROR\r\nFile not found!\nSelect an existing file.\r\n";
        QTest::newRow("-platform as the action") << L{"TK-100", "99", app, "-platform"} << okReport;
        QTest::newRow("-style as the action") << L{"TK-100", "99", app, "-style"} << okReport;
        QTest::newRow("-platform as the file")
            << L{"TK-100", "99", "-platform", "-d"} << missingFile;
        QTest::newRow("-stylesheet= a FIFO as the file")
            << L{"TK-100", "99", "-stylesheet=@output/fifo", "-d"} << missingFile;
    }

    void theArgumentsAreTheProgramsOwn() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, report);
        ProgramLayout layout;
        QVERIFY(::mkfifo(layout.path("output/fifo").c_str(), 0600) == 0);
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        std::vector<std::string> line;
        for (QString argument : arguments) {
            const qsizetype at = argument.indexOf('@');
            if (at >= 0)
                argument = argument.left(at) +
                           QString::fromStdString(
                               layout.path(argument.mid(at + 1).toStdString()).string());
            line.push_back(argument.toStdString());
        }
        line.push_back("-prod");

        const Program run = layout.run(line);

        QVERIFY2(run.exitCode == 0, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, report), (written + run.err).c_str());
        const std::string bytes = fileText(layout.path("Products/TK100/1.1/tk100_app.pxdb"));
        QCOMPARE(flashed(served.controller(), Played::Mode0, bytes.size()) == bytes,
                 report == okReport);
    }

    // Two links to one device, as two names a user gave one line: the line runs on either.
    void twoLinksToOnePort() {
        ProgramLayout layout;
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        fs::create_symlink(served.devicePath(), layout.ports() / "COM5");
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();

        const Program run = layout.run({"TK-100", "COM5", imagePath, "-d", "-prod"});

        QCOMPARE(run.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, okReport), (written + run.err).c_str());
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(served.controller(), Played::Mode0, bytes.size()) == bytes);
    }

    // A good run writes nothing to standard error and makes no folder under the
    // temporary folder, also where no runtime folder is named.
    void aGoodRunLeavesNoTrace_data() {
        productsOfModesZeroAndOne();
    }

    void aGoodRunLeavesNoTrace() {
        QFETCH(QString, product);
        QFETCH(int, played);
        QFETCH(QString, image);
        ProgramLayout layout;
        const fs::path temporary = layout.path("tmp");
        fs::create_directories(temporary);
        const std::string imagePath = layout.path("Products/" + image.toStdString()).string();
        sim::ServedController served(99, layout.ports(),
                                     playing(layout, product.toStdString(), Played(played)));

        const Program run = layout.run({product.toStdString(), "99", imagePath, "-d", "-prod"},
                                       false, {"TMPDIR=" + temporary.string(), "XDG_RUNTIME_DIR="});

        QCOMPARE(run.exitCode, 0);
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, okReport), (written + run.err).c_str());
        QCOMPARE(QString::fromStdString(run.err), QString());
        QVERIFY(fs::is_empty(temporary));
    }

    // Fewer descriptors than a run needs end at once with the reason; as many
    // as it needs make a good run. On a display, Qt paints with threads of its
    // own, one a processor, each taking a descriptor: the run ends with its
    // report whether they are enough or not, and a run that got through writes
    // its OK with the descriptors held back for its end, never status 3.
    void descriptors_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("onDisplay");
        QTest::addColumn<QString>("report");
        QTest::newRow("too few")
            << 12 << false
            << "ERROR\r\nToo few file descriptors: the limit \\(ulimit -n\\) is 12, a run "
               "needs at least 16\r\n";
        QTest::newRow("enough") << 16 << false << okReport;
        const QString okUnlessQtsThreadsDidNotGetThrough =
            "(" + okReport +
            "|ERROR\r\nQEventDispatcherUNIXPrivate\\(\\): Cannot continue without a thread pipe\r\n)";
        for (const int limit : {16, 20, 21, 22, 23, 24})
            QTest::addRow("on a display, limit %d", limit) << limit << true << okUnlessQtsThreadsDidNotGetThrough;
    }

    void descriptors() {
        QFETCH(int, limit);
        QFETCH(bool, onDisplay);
        QFETCH(QString, report);
        if (::access("/usr/bin/prlimit", X_OK) != 0) QSKIP("no prlimit to set the limit");
#ifdef FENDRA_PROGRAM_SANITIZED
        if (onDisplay)
            QSKIP("the sanitizers' own checks need descriptors, which Qt's threads may have taken");
#endif
        std::unique_ptr<testing_support::XServer> x;
        if (onDisplay) {
            x = std::make_unique<testing_support::XServer>();
            QVERIFY2(!x->display().empty(), "Xvfb did not start (scripts/setup installs it)");
        }
        ProgramLayout layout;
        std::ofstream(layout.report()) << "OK\r\nold\r\n";
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));

        const Program run = layout.runAfter(
            underLimits({"--nofile=" + std::to_string(limit)}, false),
            {"TK-100", "99", imagePath, "-d", "-prod"},
            onDisplay ? layout.onDisplay(x->display()) : std::vector<std::string>{});

        QVERIFY2(run.exitCode == 0, (std::to_string(run.exitCode) + ": " + run.err).c_str());
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, report), (written + run.err).c_str());
    }

    // A mode 1 line's OK means every block was acknowledged; nothing is read
    // back. The read-back README gives (an upload into a file, compared with
    // the image) finds a block the controller acknowledged but stored wrong.
    void aVerifiedFlashByUploadAndCompare_data() {
        QTest::addColumn<bool>("storedWrong");
        QTest::newRow("stored as sent") << false;
        QTest::newRow("one byte stored wrong, acknowledged") << true;
    }

    void aVerifiedFlashByUploadAndCompare() {
        QFETCH(bool, storedWrong);
        ProgramLayout layout;
        shrinkMode1Flash(layout);
        const std::string image = imageOf(0x600);
        const std::string imagePath = layout.path("user/app.pxdb").string();
        std::ofstream(imagePath, std::ios::binary) << image;
        const auto setUp = playingFilledMode1(layout);
        sim::ServedController served(99, layout.ports(), [&](sim::Controller& controller) {
            setUp(controller);
            if (storedWrong)
                controller.addFault({.on = sim::Request::Kernel1Data,
                                     .kind = sim::FaultKind::StuckByte,
                                     .nth = 2,
                                     .times = 1,
                                     .index = 5});
        });

        const Program download = layout.run({"TK-200", "99", imagePath, "-d", "-prod"});
        QCOMPARE(download.exitCode, 0);
        const std::string downloaded = fileText(layout.report());
        QVERIFY2(matches(downloaded, okReport), (downloaded + download.err).c_str());

        // The upload replaces an existing file: an empty one is made for it.
        const std::string readBackPath = layout.path("user/readback.pxdb").string();
        std::ofstream(readBackPath, std::ios::binary).flush();
        const Program upload = layout.run({"TK-200", "99", readBackPath, "-u", "-prod"});
        QCOMPARE(upload.exitCode, 0);
        const std::string uploaded = fileText(layout.report());
        QVERIFY2(
            matches(uploaded, "OK\r\nUpload OK! \nElapsed Time: [0-9]+ min and [0-9]+ sec!\r\n"),
            (uploaded + upload.err).c_str());

        // The read-back holds whole blocks: the image is its beginning.
        const std::string readBack = fileText(readBackPath);
        QVERIFY(readBack.size() >= image.size());
        QCOMPARE(readBack.compare(0, image.size(), image) == 0, !storedWrong);
    }
};

QTEST_GUILESS_MAIN(ProductionLine)
#include "ProductionLineTest.moc"
