// One program folder that several lines and users share: one production run
// at a time, each line reading its own run's report, and a report that keeps
// what its administrator gave it through a root run and an operator's.
#include "ProgramLayout.h"

#include "app/ProgramExit.h"

#include "platform/FolderLock.h"
#include "platform/tests/AccessAcl.h"

#include <csignal>
#include <regex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace program_testing;

namespace {

const std::string okReport = "OK\r\nDownload OK! \nElapsed Time: [0-9]+ min and [0-9]+ sec!\r\n";
// A line whose controller's boot ROM never answers.
const std::string failingReport = "ERROR\r\nNo BiRom response!\r\n";

bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

// What the report's administrator gave it.
struct Attributes {
    struct stat info {};
    std::string acl;
};

Attributes attributesOf(const fs::path& path) {
    Attributes found;
    ::stat(path.c_str(), &found.info);
    char bytes[256];
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
    if (size > 0) found.acl.assign(bytes, static_cast<std::size_t>(size));
    return found;
}

// A group of the station's own, as dialout is; any group other than root's.
constexpr gid_t stationGroup = 20;

} // namespace

class StationFolder : public QObject {
    Q_OBJECT

private slots:
    // A failing line (its controller's boot ROM silent) started while a good
    // line of the same folder runs ends at once with status 3, naming the run in
    // progress, and touches neither the report nor its controller; the good line
    // then reads its own OK. Once that has ended, the failing line runs and
    // reads its own ERROR. The second line may be another user's: the hold is
    // the folder's, whatever its files allow, and a folder the operator may
    // only search holds as well.
    void twoLinesFromOneFolder_data() {
        QTest::addColumn<bool>("secondAsOperator");
        QTest::addColumn<int>("folderMode");
        QTest::newRow("one user's two lines") << false << 0755;
        QTest::newRow("the second an operator's") << true << 0755;
        QTest::newRow("the second an operator's, the folder search-only") << true << 0711;
    }

    void twoLinesFromOneFolder() {
        QFETCH(bool, secondAsOperator);
        QFETCH(int, folderMode);
        if (secondAsOperator && !testing_support::runningAsRoot())
            QSKIP("another user's line takes root to start");
        ProgramLayout layout;
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController goodOne(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        sim::ServedController silent(98, layout.ports(),
                                     playing(layout, "TK-100", Played::Mode0SilentBootRom));
        ::chmod(silent.devicePath().c_str(), 0666);
        testing_support::shareWithOtherUser(layout.path(""));
        ::chmod(layout.program().parent_path().c_str(), static_cast<mode_t>(folderMode));
        const std::vector<std::string> good{"TK-100", "99", imagePath, "-d", "-prod"};
        const std::vector<std::string> failing{"TK-100", "98", imagePath, "-d", "-prod"};
        const std::vector<std::string> second = secondAsOperator
                                                    ? testing_support::otherUserCommandPrefix()
                                                    : std::vector<std::string>{};
        fs::create_directories(layout.path("output/second"));

        // The good line, held still as soon as it holds the folder (its earlier
        // report emptied), so that the failing one starts while it runs.
        const auto first = layout.launch({}, good, {}, layout.path("output"));
        const auto bound = std::chrono::steady_clock::now() + runBound;
        while (fs::file_size(layout.report()) != 0 && first->running() &&
               std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY2(::kill(first->id(), SIGSTOP) == 0, first->err().c_str());

        const auto refused = layout.launch(second, failing, {}, layout.path("output/second"));
        const int refusedExit = refused->finish(runBound);
        ::kill(first->id(), SIGCONT);

        QVERIFY2(refusedExit == productionRunInProgressExitStatus,
                 (std::to_string(refusedExit) + ": " + refused->err()).c_str());
        const std::string named = "A production run of " + layout.path("app").string() +
                                  " is in progress (process " + std::to_string(first->id()) +
                                  "): one at a time per program folder\n";
        QCOMPARE(refused->err(), named);
        QCOMPARE(fileText(layout.report()), std::string());
        QVERIFY(silent.controller().exchanges().empty());

        QVERIFY2(first->finish(runBound) == 0, first->err().c_str());
        const std::string written = fileText(layout.report());
        QVERIFY2(matches(written, okReport), (written + first->err()).c_str());
        const std::string bytes = fileText(imagePath);
        QVERIFY(flashed(goodOne.controller(), Played::Mode0, bytes.size()) == bytes);

        // The folder is free again once the good line has ended. The settings
        // the first line made are shared as a station's are.
        ::chmod(layout.path("Config/Fendra.ini").c_str(), 0666);
        const auto after = layout.launch(second, failing, {}, layout.path("output/second"));
        QVERIFY2(after->finish(runBound) == 0, after->err().c_str());
        QCOMPARE(fileText(layout.report()), failingReport);
        QVERIFY(!silent.controller().exchanges().empty());
    }

    // The report keeps its owner, group, mode and ACL through a root run, as
    // the settings do: emptied in place at the start and replaced by the rule
    // for replaced files at the end, never made again under root's umask. An
    // operator's run then writes it where its ACL lets the operator write it,
    // and where it does not, leaves it as it was and says so.
    void theReportKeepsWhatItsAdministratorGaveIt_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("operatorAcl");
        QTest::addColumn<int>("operatorExit");
        QTest::newRow("0640 with an ACL for the operator") << 0640 << true << 0;
        QTest::newRow("0600, the operator shut out") << 0600 << false << reportNotWrittenExitStatus;
    }

    void theReportKeepsWhatItsAdministratorGaveIt() {
        QFETCH(int, mode);
        QFETCH(bool, operatorAcl);
        QFETCH(int, operatorExit);
        if (!testing_support::runningAsRoot()) QSKIP("root's run and another user's take root");
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        ProgramLayout layout;
        const std::string imagePath = layout.path("Products/TK100/1.1/tk100_app.pxdb").string();
        sim::ServedController served(99, layout.ports(), playing(layout, "TK-100", Played::Mode0));
        ::chmod(served.devicePath().c_str(), 0666);
        std::ofstream(layout.report(), std::ios::binary) << "OK\r\nold\r\n";
        testing_support::shareWithOtherUser(layout.path(""));
        QVERIFY(::chown(layout.report().c_str(), 0, stationGroup) == 0);
        QVERIFY(::chmod(layout.report().c_str(), static_cast<mode_t>(mode)) == 0);
        if (operatorAcl) {
            const std::string acl = testing_support::aclGrantingTheOtherUser();
            if (::setxattr(layout.report().c_str(), "system.posix_acl_access", acl.data(),
                           acl.size(), 0) != 0)
                QSKIP("the temporary folder's file system keeps no ACL");
        }
        const Attributes given = attributesOf(layout.report());
        const std::vector<std::string> line{"TK-100", "99", imagePath, "-d", "-prod"};

        const Program root = layout.run(line);
        QVERIFY2(root.exitCode == 0, (std::to_string(root.exitCode) + ": " + root.err).c_str());
        const std::string rootsReport = fileText(layout.report());
        QVERIFY2(matches(rootsReport, okReport), (rootsReport + root.err).c_str());
        const Attributes kept = attributesOf(layout.report());
        QCOMPARE(kept.info.st_mode, given.info.st_mode);
        QCOMPARE(kept.info.st_uid, given.info.st_uid);
        QCOMPARE(kept.info.st_gid, given.info.st_gid);
        QVERIFY(kept.acl == given.acl);

        // The settings root's run made are shared as a station's are.
        ::chmod(layout.path("Config/Fendra.ini").c_str(), 0666);
        const Program operatorRun = layout.run(line, true);
        QVERIFY2(operatorRun.exitCode == operatorExit,
                 (std::to_string(operatorRun.exitCode) + ": " + operatorRun.err).c_str());
        const std::string operatorsReport = fileText(layout.report());
        if (operatorExit == 0) {
            QVERIFY2(matches(operatorsReport, okReport),
                     (operatorsReport + operatorRun.err).c_str());
        } else {
            QCOMPARE(operatorsReport, rootsReport);
            QVERIFY2(operatorRun.err.find("progRep.txt cannot be written: Permission denied") !=
                         std::string::npos,
                     operatorRun.err.c_str());
        }
        const Attributes still = attributesOf(layout.report());
        QCOMPARE(still.info.st_mode, given.info.st_mode);
        QCOMPARE(still.info.st_gid, given.info.st_gid);
        QVERIFY(still.acl == given.acl);
    }

    // The window opened on the folder while a production line runs there (the
    // folder held, as the line holds it) leaves that line's report as it is:
    // it is the line's outcome, not an earlier run's.
    void aWindowStartLeavesARunningLinesReport() {
        ProgramLayout layout;
        const std::string lines = "OK\r\nthe running line's own\r\n";
        std::ofstream(layout.report(), std::ios::binary) << lines;
        const platform::FolderLock line(layout.path("app").string());
        QVERIFY(line.held());
        testing_support::ChildProcess window(
            {layout.program().string(), "two", "arguments"}, layout.path("output"),
            {"QT_QPA_PLATFORM=offscreen", "FENDRA_PORT_DIR=" + layout.ports().string(),
             "XDG_CONFIG_HOME=" + layout.path("user").string()});
        const fs::path log = layout.path("app/Fendra6Rls.log");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return fileText(log).find("is left as it is") != std::string::npos ||
                       fileText(layout.report()) != lines || !window.running();
            },
            std::chrono::milliseconds(runBound).count()));
        QVERIFY2(window.running(), window.err().c_str()); // the window waits for its user
        QCOMPARE(fileText(layout.report()), lines);
    }
};

QTEST_GUILESS_MAIN(StationFolder)
#include "StationFolderTest.moc"
