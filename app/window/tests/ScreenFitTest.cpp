// The window wholly on the screen's available area at any scale: on screens of the
// sizes laptops and desktops have, at the scale factors they are used at, the main
// window and the compact one of "-vm" open with their frame (title bar included)
// within the available area, as large as designed where that fits, else sized to
// the area with the form's scroll bars shown at once; the "-vm" result window and
// the box at a run's end open within the area too, wrapping their text wider
// before they grow past its height. Qt takes the screen and the
// scale factor at its start, so each screen is a process of its own: this program
// again, on the offscreen platform with that screen.
#include "OperationFixture.h"

#include "app/QtMessagePresenter.h"
#include "app/QtText.h"
#include "app/window/Controls.h"
#include "app/window/wndCustomMessage.h"

#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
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

// A run's end texts: the usual one, and a failure that says why and what to do.
const QString doneText = QStringLiteral("Download OK! \nElapsed Time: 0 min and 3 sec!");
const QString failureText = QStringLiteral(
    "Write cmd error!\nThe port COM5 (/dev/ttyUSB0) failed during the download: Input/output "
    "error. Check the cable and that the controller is powered, then start the download "
    "again.\n\nElapsed Time: 0 min and 1 sec!");

// A failure naming a path wider than any of the screens: it breaks where it must.
const QString longPathText =
    QStringLiteral("Cannot open COM port 7\nCOM7: /srv/station/") + QString(90, u'a') +
    QStringLiteral("/line_two_test_bench_ports_folder_with_a_long_name/COM7 is not a serial "
                   "device");

void endTexts() {
    QTest::addColumn<QString>("text");
    QTest::newRow("done") << doneText;
    QTest::newRow("failed") << failureText;
    QTest::newRow("failed on a long path") << longPathText;
}

// The parts of a label's text it cannot break within, the widest first.
QString widestUnbreakable(const QLabel& label) {
    static const QRegularExpression breaks(QStringLiteral("[\\s\\x{200B}]+"));
    QString widest;
    for (const QString& part : label.text().split(breaks, Qt::SkipEmptyParts))
        if (label.fontMetrics().horizontalAdvance(part) >
            label.fontMetrics().horizontalAdvance(widest))
            widest = part;
    return widest;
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

    // The "-vm" result window within the area, its text whole where the area
    // holds it, else its start, and its word and button whole.
    void resultWindow_data() { endTexts(); }

    void resultWindow() {
        QFETCH(QString, text);
        bool seen = false;
        whenModalOpens([&](QWidget* modal) {
            auto* form = dynamic_cast<TfrmMessage*>(modal);
            QVERIFY(form);
            seen = true;
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QVERIFY2(framedOnScreen(*form).isEmpty(), qPrintable(framedOnScreen(*form)));
            QVERIFY(form->rect().contains(form->btnClose->geometry()));
            QVERIFY(form->lblMessage1->height() >= form->lblMessage1->fontMetrics().height());
            QVERIFY(form->lblMessage2->geometry().bottom() < form->btnClose->y());
            const QStringList all = form->lblMessage2->lines(form->lblMessage2->width());
            const QStringList shown = form->lblMessage2->shownLines();
            QVERIFY(text.startsWith(shown.first()));
            // As wide as the area before a line is cut.
            const QSize room = form->screen()->availableGeometry().size() -
                               (form->frameGeometry().size() - form->size());
            if (shown != all) QVERIFY(form->width() >= room.width() - 6);
            if (text == doneText) QCOMPARE(shown, all);
        });
        showResultMessage(clRed, clBlack, "Programming Result", "ERROR", fromQ(text));
        QVERIFY(seen);
    }

    // The box at a run's end within the area, its text and its button whole.
    void endBox_data() { endTexts(); }

    void endBox() {
        QFETCH(QString, text);
        installQtMessagePresenter();
        bool seen = false;
        whenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seen = true;
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QVERIFY2(framedOnScreen(*box).isEmpty(), qPrintable(framedOnScreen(*box)));
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            // As written; only a word wider than the box may break between its characters.
            if (text == longPathText)
                QCOMPARE(QString(label->text()).remove(QChar(0x200B)), text);
            else
                QCOMPARE(label->text(), text);
            QVERIFY(box->rect().contains(label->geometry()));
            // No word runs past the label's edge, cut without a mark.
            const QString widest = widestUnbreakable(*label);
            QVERIFY2(label->fontMetrics().horizontalAdvance(widest) <= label->width(),
                     qPrintable(QString("\"%1\" is wider than %2").arg(widest).arg(label->width())));
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QString("%1 for %2")
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
            const QWidget* ok = box->button(QMessageBox::Ok);
            QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size())));
        });
        KELMO::showInfoBox(text.toStdU16String());
        removeQtMessagePresenter();
        QVERIFY(seen);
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
        QTest::newRow("1024x600 at 3, lower than the result window") << 1024 << 600 << "3";
        QTest::newRow("800x600 at 3") << 800 << 600 << "3";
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
