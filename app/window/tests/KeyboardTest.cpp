// The window from the keyboard alone: Return clicks the focused button, every
// Tab stop is a control one sees and shows that it has the focus, and the
// selected file follows what the keyboard chose.
#include "OperationFixture.h"

#include "app/window/Controls.h"

#include "ctrlOrb/DwlTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeWidget>

#include <set>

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

// The window on the screen with the keyboard's focus in it.
void activate(TfrmFendra& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Whether the control looks different with the focus than without it.
bool showsFocus(QWidget* control) {
    const QImage focused = control->grab().toImage();
    control->clearFocus();
    const QImage unfocused = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    return focused != unfocused;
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

    // The Tab key visits controls one sees, and each shows that it has the focus,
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
