// The production report on its own: what a run that ends before its outcome
// leaves for a production line.
#include "WindowFixture.h"

#include "app/ProgramExit.h"
#include "app/window/ProductionReport.h"

#include "platform/tests/OtherUser.h"

#include <QTest>

#include <sys/stat.h>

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
};

QTEST_GUILESS_MAIN(ProductionReportTest)
#include "ProductionReportTest.moc"
