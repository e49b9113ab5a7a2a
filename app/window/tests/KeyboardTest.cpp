// The window from the keyboard alone: Return clicks the focused button, every
// Tab stop is a control one sees and shows clearly that it has the focus, the
// first focus too, and the selected file follows what the keyboard chose.
#include "OperationFixture.h"

#include "app/BoxKeyGuard.h"
#include "app/QtMessagePresenter.h"
#include "app/TColor.h"
#include "app/window/Controls.h"
#include "app/window/wndCustomMessage.h"

#include "ctrlOrb/DwlTypes.h"
#include "foundation/MessageBoxes.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

using namespace window_testing;
using KELMO::CTRLORB::DwlOp;

namespace {

void writeProducts(const AppTree& tree) {
    tree.catalogue(product("P", 0, "<FW_DIR_NAME>P</FW_DIR_NAME><ETHERNET>1</ETHERNET>",
                           "<KernelRate>115200</KernelRate><Kernel>..\\Kernel\\k0.bin</Kernel>"));
    tree.write("Kernel/k0.bin", "K0");
    tree.write("Products/P/1.0/first.pxdb", "FIRST");
    tree.write("Products/P/1.1/second.pxdb", "SECOND");
}

using Window = WindowOn<writeProducts>;

// Whether the control shows clearly that it has the focus: a line of its pixels
// at least looks quite different with the focus than without it, where a faint
// mark only tints them.
bool showsFocus(QWidget* control) {
    const QImage focused = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->clearFocus();
    const QImage unfocused = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->setFocus(Qt::TabFocusReason);
    constexpr int clearChange = 80; // of 255, in one colour at least
    constexpr int lineOfPixels = 20;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QColor one = focused.pixelColor(x, y);
            const QColor other = unfocused.pixelColor(x, y);
            changed += std::abs(one.red() - other.red()) >= clearChange ||
                       std::abs(one.green() - other.green()) >= clearChange ||
                       std::abs(one.blue() - other.blue()) >= clearChange;
        }
    return changed >= lineOfPixels;
}

// One key event of Return as the X server's keyboard brings it: advanceMs after
// the one before, on the program's clock and the server's alike.
struct ServerKey {
    int advanceMs;
    bool press;
    bool marked; // a repeat Qt saw coming, marked as one
};

// A key's history in words: "+N" N ms pass; "down", "up" the key; "pairs:N/I"
// the server's repeat of a held key, N times I ms apart, each a release and a
// press at one moment ("pairs:N/I/D": the press D ms after its release);
// "marked:N/I" the same repeats as Qt marks those it sees coming.
std::vector<ServerKey> serverKeys(const QString& history) {
    std::vector<ServerKey> keys;
    int pending = 0;
    for (const QString& word : history.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.section(u':', 1).split(u'/');
        if (word.startsWith(u'+')) {
            pending += word.mid(1).toInt();
        } else if (word == u"down" || word == u"up") {
            keys.push_back({pending, word == u"down", false});
            pending = 0;
        } else {
            const bool marked = word.startsWith(u"marked:");
            if (!marked && !word.startsWith(u"pairs:")) qFatal("not a key's history: %s", qPrintable(word));
            for (int i = 0; i < parts.value(0).toInt(); ++i) {
                keys.push_back({pending + parts.value(1).toInt(), false, marked});
                keys.push_back({parts.value(2).toInt(), true, marked});
                pending = 0;
            }
        }
    }
    return keys;
}

// Delivers the key as the X platform does: its scan code and the server's time,
// a press offered to the shortcuts first, then sent to the box's window.
void sendAsTheServer(QWidget* box, const ServerKey& key, quint64 time) {
    constexpr quint32 returnScanCode = 36;
    const QString text = QStringLiteral("\r");
    if (key.press) {
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, returnScanCode, 0, 0,
                           text, key.marked);
        shortcut.setTimestamp(time);
        QWidget* focus = QApplication::focusWidget();
        QApplication::sendEvent(focus ? focus : box, &shortcut);
    }
    QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                    returnScanCode, 0, 0, text, key.marked);
    event.setTimestamp(time);
    QApplication::sendEvent(box->windowHandle(), &event);
}

// Opens the box of that name and returns when it has closed.
void openBox(const QString& box, WindowDialogs& dialogs) {
    if (box == "message")
        KELMO::showWarning(u"Waiting");
    else if (box == "question")
        dialogs.confirmWarning(nullptr, QStringLiteral("Overwrite?"));
    else
        showResultMessage(clRed, clBlack, "Programming Result", "ERROR", "Write cmd error!");
}

} // namespace

class Keyboard : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{}};

private slots:
    void initTestCase() {
        Window window; // the window's texts become their ids
    }

    // As on the platform the window was designed for, Return and Enter click the
    // focused button, as Space does.
    void returnClicksTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        for (const auto& [name, key] :
             {std::pair("Return", int{Qt::Key_Return}), std::pair("Enter", int{Qt::Key_Enter})}) {
            QTest::newRow(qPrintable(QString("%1 on Download").arg(name))) << key << "Download";
            QTest::newRow(qPrintable(QString("%1 on Close").arg(name))) << key << "Close";
        }
    }

    void returnClicksTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(QString, button);
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        QVERIFY(form.setBinaryFile(false, tree.at("Products/P/1.0/first.pxdb")));
        activate(form);
        QPushButton* focused = button == "Download" ? form.bitBtnDownload : form.bitBtnClose;
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key(key));

        if (button == "Download") {
            QCOMPARE(engine.started.size(), size_t{1});
            QCOMPARE(engine.started[0].op, int{DwlOp::Download});
            QVERIFY(form.isVisible());
        } else {
            QCOMPARE(engine.started.size(), size_t{0});
            QVERIFY(!form.isVisible());
        }
    }

    // The Tab key visits controls one sees, and each shows clearly that it has the
    // focus (the refresh button and the page's tab too, whose own marks are faint),
    // with the file list, the edit or the web folder in the file group.
    void everyTabStopIsAVisibleControlThatShowsItsFocus_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("download from the list") << "list";
        QTest::newRow("upload") << "upload";
        QTest::newRow("web site") << "web";
    }

    void everyTabStopIsAVisibleControlThatShowsItsFocus() {
        QFETCH(QString, action);
        Window window;
        auto& [tree, status, boxes, form] = window;
        QWidget* expected = form.lstExistingBinaryFile;
        if (action == "upload") {
            form.setChecked(form.optActionUpload, true);
            expected = form.edtBinaryFile;
        } else if (action == "web") {
            form.setChecked(form.optActionDownload_WEB, true);
            expected = form.edtWebSiteDir;
        }
        activate(form);

        std::set<QWidget*> stops;
        QTest::keyClick(&form, Qt::Key_Tab);
        for (QWidget* stop = QApplication::focusWidget(); stop && !stops.count(stop);
             stop = QApplication::focusWidget()) {
            stops.insert(stop);
            const QString name = stop->metaObject()->className();
            QVERIFY2(stop->isVisible() && form.isAncestorOf(stop), qPrintable(name));
            QVERIFY2(!qobject_cast<QScrollArea*>(stop), qPrintable(name));
            QVERIFY2(showsFocus(stop), qPrintable(name));
            QTest::keyClick(stop, Qt::Key_Tab);
        }
        QVERIFY(stops.count(expected));
        QVERIFY(stops.count(form.bitBtnDownload) && stops.count(form.bitBtnClose));
        QVERIFY(stops.count(form.btnRefreshCOMlist) &&
                stops.count(form.pgControlConnection->tabBar()));
    }

    // Before any key is pressed, the first focus shows its mark: an arrow key
    // changes the product there, and the user must see where it goes.
    void theFirstFocusShowsItsMarkBeforeAnyKey() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        activate(form);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.cmbProductType));
        QVERIFY(showsFocus(form.cmbProductType));
    }

    // A box takes a key only once it has been shown a while (on the program's
    // clock, virtual here), and never the repeats of a key held down since before
    // it opened: the program's message boxes, its question, and the result window.
    void aBoxTakesOnlyDeliberateKeys_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("shownMs");
        QTest::addColumn<bool>("answered");
        struct Case {
            const char* name;
            Qt::Key key;
            bool held;
            int shownMs;
            bool answered;
        };
        const Case cases[] = {
            {"Return held since before", Qt::Key_Return, true, 0, false},
            {"Return held on", Qt::Key_Return, true, 10 * boxKeyDelayMs, false},
            {"Return as it opens", Qt::Key_Return, false, 0, false},
            {"Return just too soon", Qt::Key_Return, false, boxKeyDelayMs - 1, false},
            {"Return once shown", Qt::Key_Return, false, boxKeyDelayMs, true},
            {"Escape as it opens", Qt::Key_Escape, false, 0, false},
            {"Escape once shown", Qt::Key_Escape, false, boxKeyDelayMs, true},
            {"Space as it opens", Qt::Key_Space, false, 0, false},
            {"Space once shown", Qt::Key_Space, false, boxKeyDelayMs, true},
        };
        for (const char* box : {"message", "question", "result"})
            for (const Case& c : cases)
                QTest::newRow(qPrintable(QString("%1: %2").arg(box, c.name)))
                    << QString(box) << int(c.key) << c.held << c.shownMs << c.answered;
    }

    void aBoxTakesOnlyDeliberateKeys() {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(bool, held);
        QFETCH(int, shownMs);
        QFETCH(bool, answered);
        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        installQtMessagePresenter();
        const std::unique_ptr<WindowDialogs> dialogs = makeQtDialogs();

        bool opened = false;
        bool closedByTheKey = false;
        whenModalOpens([&](QWidget* modal) {
            opened = true;
            clock.advance(shownMs);
            const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
            QTest::simulateEvent(modal->windowHandle(), true, key, Qt::NoModifier, text, held);
            QTest::simulateEvent(modal->windowHandle(), false, key, Qt::NoModifier, text, held);
            closedByTheKey = !modal->isVisible();
        });
        openBox(box, *dialogs);
        removeQtMessagePresenter();
        QVERIFY(opened);
        QCOMPARE(closedByTheKey, answered);
    }

    // A key held down on an X server comes as a release and a press at one
    // moment, again and again, most of them unmarked: the box takes none of
    // them, at any rate, nor a press too soon; a release the next press does not
    // follow at once is a real one, and the press after it answers the box.
    void aKeyRepeatedByTheXServerNeverAnswers_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("history"); // from the moment the box opens
        QTest::addColumn<bool>("answered");   // by the last press, else it stays
        struct Case {
            const char* name;
            const char* history;
            bool answered;
        };
        const Case cases[] = {
            {"held since before, 25/s", "pairs:75/40", false},
            {"held since before, 25/s, pressed anew", "pairs:75/40 +20 up +200 down", true},
            {"held since before, 200/s", "pairs:600/5", false},
            {"held since before, 200/s, pressed anew", "pairs:600/5 +3 up +150 down", true},
            {"held since before, press a millisecond late", "pairs:75/40/1", false},
            {"held since before, marks now and then", "pairs:10/40 marked:10/40 pairs:10/40", false},
            {"held since before, marked, pressed anew", "marked:20/40 +20 up +200 down", true},
            {"held since before, pressed anew too soon", "pairs:5/40 +20 up +100 down", false},
            {"pressed as it opens, held", "down +660 pairs:60/40", false},
            {"pressed as it opens, pressed anew", "down +100 up +400 down", true},
            {"pressed once shown", "+500 down", true},
        };
        for (const char* box : {"message", "question", "result"})
            for (const Case& c : cases)
                QTest::newRow(qPrintable(QString("%1: %2").arg(box, c.name)))
                    << QString(box) << QString(c.history) << c.answered;
    }

    void aKeyRepeatedByTheXServerNeverAnswers() {
        QFETCH(QString, box);
        QFETCH(QString, history);
        QFETCH(bool, answered);
        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        installQtMessagePresenter();
        const std::unique_ptr<WindowDialogs> dialogs = makeQtDialogs();
        const std::vector<ServerKey> keys = serverKeys(history);

        bool opened = false;
        int closedBy = -1; // the key that closed it
        whenModalOpens([&](QWidget* modal) {
            opened = true;
            for (std::size_t i = 0; i < keys.size() && closedBy < 0; ++i) {
                clock.advance(keys[i].advanceMs);
                sendAsTheServer(modal, keys[i], static_cast<quint64>(clock.nowMs()));
                if (!modal->isVisible()) closedBy = static_cast<int>(i);
            }
        });
        openBox(box, *dialogs);
        removeQtMessagePresenter();
        QVERIFY(opened);
        QCOMPARE(closedBy, answered ? static_cast<int>(keys.size()) - 1 : -1);
    }

    // The label names the file the operation will use, whichever way it was chosen.
    void selectedFileFollowsTheKeyboard() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        activate(form);
        QCOMPARE(form.lblSelectedFile->caption(), QString());

        form.lstExistingBinaryFile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.lstExistingBinaryFile, Qt::Key_Down);
        QCOMPARE(form.lblSelectedFile->caption(), QStringLiteral("first.pxdb"));
        QTest::keyClick(form.lstExistingBinaryFile, Qt::Key_Down);
        QCOMPARE(form.lblSelectedFile->caption(), QStringLiteral("second.pxdb"));
        QVERIFY(q(form.getSelectedFile()).endsWith("/1.1/second.pxdb"));

        QTest::mouseClick(form.optActionUpload, Qt::LeftButton);
        form.edtBinaryFile->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form.edtBinaryFile, q(tree.at("out/typed.pxdb")));
        QCOMPARE(form.lblSelectedFile->caption(), QStringLiteral("typed.pxdb"));
        QTest::keyClick(form.edtBinaryFile, Qt::Key_Backspace);
        QCOMPARE(form.lblSelectedFile->caption(), QStringLiteral("typed.pxd"));
        QCOMPARE(std::string(form.getSelectedFile()), tree.at("out/typed.pxd"));

        QTest::mouseClick(form.optActionDownload_WEB, Qt::LeftButton);
        QTest::mouseClick(form.rbDownloadSingle_WEB, Qt::LeftButton);
        QTest::keyClicks(form.edtWebSiteFile, q(tree.at("site/index.htm")));
        QCOMPARE(form.lblSelectedFile->caption(), QStringLiteral("index.htm"));
    }
};

QTEST_MAIN(Keyboard)
#include "KeyboardTest.moc"
