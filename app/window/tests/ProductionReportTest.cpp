// The production report on its own: what a run that ends before its outcome
// leaves for a production line, and the end of a run without descriptors to spare.
#include "WindowFixture.h"

#include "app/ProgramExit.h"
#include "app/window/EndOfRunDescriptors.h"
#include "app/window/ProductionReport.h"

#include "platform/ReplacingFile.h"
#include "platform/tests/OtherUser.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace window_testing;

class ProductionReportTest : public QObject {
    Q_OBJECT

    TemporaryLog log;

private slots:
    // File modes must count: as root the run's part runs as another user. In a
    // folder the user may not write, the earlier report is emptied where it is,
    // or stays where the user may not write it either.
    void aRunClosedBeforeItsEnd_data() {
        QTest::addColumn<bool>("reportWritable");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("left"); // the report afterwards
        QTest::newRow("the earlier report emptied") << true << 0 << "";
        QTest::newRow("the earlier report stays") << false << 3 << "OK\r\nold\r\n";
    }

    void aRunClosedBeforeItsEnd() {
        QFETCH(bool, reportWritable);
        QFETCH(int, exitStatus);
        QFETCH(QString, left);
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        AppTree tree;
        tree.write("bin/progRep.txt", "OK\r\nold\r\n");
        testing_support::shareWithOtherUser(tree.dir.path());
        ::chmod(tree.path("bin/progRep.txt").c_str(), reportWritable ? 0666 : 0444);
        ::chmod(tree.path("bin").c_str(), 0555);

        const std::optional<std::string> status = testing_support::asOtherUser([&tree] {
            ProductionReport report(tree.appDir());
            report.clearStale();
            report.endWithoutOutcome("Finished: Download aborted!");
            return std::to_string(programExitStatus());
        });
        ::chmod(tree.path("bin").c_str(), 0777);
        if (!status) QSKIP("could not switch to the other user");
        QCOMPARE(*status, std::to_string(exitStatus));
        QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))), left);
    }

    // Where the run's threads took every descriptor the limit allows, the end of
    // the run still writes its report and, after it, its settings: the
    // descriptors held back from the start are given back to them. In a child
    // of its own, whose limit it lowers.
    void theEndOfARunWhenEveryDescriptorIsTaken() {
        AppTree tree;
        tree.write("bin/progRep.txt", "OK\r\nold\r\n");
        tree.write("Config/Fendra.ini", "old");
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit limit{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(100);
            ProductionReport report(tree.appDir());
            report.clearStale();
            holdEndOfRunDescriptors();
            while (::open("/dev/null", O_RDONLY) >= 0) {
            }
            report.write("OK", "Download OK!");
            const std::string settings = tree.path("Config/Fendra.ini").string();
            const bool saved = platform::ReplacingFile::writeWhole(settings, "new", 3).empty();
            ::_exit(programExitStatus() == 0 && saved ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(fileText(tree.path("bin/progRep.txt")), std::string("OK\r\nDownload OK!\r\n"));
        QCOMPARE(fileText(tree.path("Config/Fendra.ini")), std::string("new"));
    }
};

QTEST_GUILESS_MAIN(ProductionReportTest)
#include "ProductionReportTest.moc"
