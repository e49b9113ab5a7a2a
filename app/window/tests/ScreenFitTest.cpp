// The window wholly on the screen's available area at any scale: on screens of the
// sizes laptops and desktops have, at the scale factors they are used at, the main
// window and the compact one of "-vm" open with their frame (title bar included)
// within the available area, as large as designed where that fits, else sized to
// the area with the form's scroll bars shown at once. Qt takes the screen and the
// scale factor at its start, so each screen is a process of its own: this program
// again, on the offscreen platform with that screen.
#include "OperationFixture.h"

#include "app/window/Controls.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace window_testing;

namespace {

// Set in the process that shows the window on the screen it was given.
const char* const onScreenKey = "FENDRA_TEST_WINDOW_ON_SCREEN";

// The designed client areas: the full window without and with its scroll bar, the compact one.
const QSize designedFull(565 - 16, 735 - 38);
const QSize designedCompact(565 - 6, 179 - 28);

void writeProduct(const AppTree& tree) {
    tree.catalogue(product("P", 0));
}

// Whether the window's frame lies within its screen's available area, said in a message.
QString framedOnScreen(const QWidget& form) {
    const QRect area = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    if (area.contains(frame)) return QString();
    return QString("the frame %1,%2 %3x%4 leaves the area %5,%6 %7x%8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

} // namespace

// In the process with the screen: the checks.
class WindowOnThisScreen : public QObject {
    Q_OBJECT

    UserSettings settings;
    TemporaryLog log;

private slots:
    void fullWindow() {
        WindowOn<writeProduct> window;
        TfrmFendra& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        QVERIFY2(framedOnScreen(form).isEmpty(), qPrintable(framedOnScreen(form)));

        auto* scroller = form.findChild<QScrollArea*>();
        const QSize room =
            form.screen()->availableGeometry().size() - (form.frameGeometry().size() - form.size());
        if (designedFull.height() <= room.height() && designedFull.width() <= room.width()) {
            QCOMPARE(form.size(), designedFull);
            QVERIFY(!scroller->verticalScrollBar()->isVisible());
        } else {
            // As large as the area allows, and the form scrolls from the start.
            QCOMPARE(form.height(), std::min(room.height(), designedFull.height()));
            QVERIFY(scroller->verticalScrollBar()->isVisible());
            QCOMPARE(scroller->horizontalScrollBar()->isVisible(),
                     room.width() < designedFull.width());
            // The buttons at the bottom are reached by scrolling.
            scroller->ensureWidgetVisible(form.bitBtnClose);
            QVERIFY(form.bitBtnClose->visibleRegion().boundingRect().size() ==
                    form.bitBtnClose->size());
        }
    }

    void compactWindow() {
        WindowOn<writeProduct> window;
        TfrmFendra& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The command line makes it compact once it is on the screen.
        form.verbose = form.showResultWindow = true;
        form.compactLayout();
        QCoreApplication::processEvents();
        QTRY_VERIFY2(framedOnScreen(form).isEmpty(), qPrintable(framedOnScreen(form)));
        const QSize room =
            form.screen()->availableGeometry().size() - (form.frameGeometry().size() - form.size());
        QCOMPARE(form.size(), designedCompact.boundedTo(room));
    }
};

// The screens, each in a process of its own.
class ScreenFit : public QObject {
    Q_OBJECT

private slots:
    void windowFitsTheScreen_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1920x1080 at 2") << 1920 << 1080 << "2";
        QTest::newRow("1366x768 at 1.25") << 1366 << 768 << "1.25";
        QTest::newRow("1280x1024 at 1.5") << 1280 << 1024 << "1.5";
        QTest::newRow("1280x1024 at 1, the design fits") << 1280 << 1024 << "1";
        QTest::newRow("1024x768 at 2, narrower than the design") << 1024 << 768 << "2";
    }

    void windowFitsTheScreen() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, scale);
        testing_support::TempDir dir;
        const QString config = QString::fromStdString(dir.file("screen.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QString(
                R"({"screens": [{"name": "station", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                .arg(width)
                .arg(height)
                .toUtf8());
        file.close();

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        environment.insert("QT_SCALE_FACTOR", scale);
        environment.insert(onScreenKey, "1");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(process.waitForFinished(120000));
        const QString output = QString::fromUtf8(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(output));
    }
};

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(onScreenKey)) {
        WindowOnThisScreen checks;
        return QTest::qExec(&checks, argc, argv);
    }
    ScreenFit screens;
    return QTest::qExec(&screens, argc, argv);
}

#include "ScreenFitTest.moc"
