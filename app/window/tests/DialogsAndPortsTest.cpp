/*
 * Drives the window's file and folder choosers, its footer link and its serial port list without
 * real dialogs or devices. Answers are queued in a fake set of dialogs before a button's handler
 * is called; the fake records the requests, so a test can check both what the window asked for and
 * what it did with the answer. The port tests replace the source of system ports before a window
 * is built, because the window fills its port list during construction, and change it again before
 * a refresh.
 */
#include "WindowFixture.h"

#include "app/TColor.h"
#include "app/window/Controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace window_testing;

namespace {

// The entries in the order of the box, so that one comparison covers their number, texts and
// order.
QStringList items(const QComboBox* box) {
    QStringList all;
    for (int i = 0; i < box->count(); ++i)
        all << box->itemText(i);
    return all;
}

// The list expected when the system names no usable port. The numbers start at 1: a count of 3
// gives COM1, COM2, COM3, and 0 gives an empty list.
QStringList numberedPorts(int count) {
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all << QStringLiteral("COM%1").arg(i);
    return all;
}

} // namespace

class DialogsAndPorts : public QObject {
    Q_OBJECT

    UserSettings settings;
    // Shared by the slots for the life of the test object, while trees, windows and port lists are
    // made anew in a slot.
    TemporaryLog log;

private slots:
    // Filter indexes count from 1 in the order of the filter text: 1 is *.pxdb, 2 is *.bin, 3 is
    // all files. The field column is the name expected in the window after the dialog has closed.
    void openDialogNamesTheFileWithTheExtensionOfItsFilter_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("field");

        QTest::newRow("no extension, binary filter") << true << "/out/app" << 2 << "/out/app.bin";
        QTest::newRow("no extension, suite filter") << true << "/out/app" << 1 << "/out/app.pxdb";
        // The filter for all files has no extension to give, so the name gets .pxdb, as with the
        // first filter.
        QTest::newRow("no extension, all files") << true << "/out/app" << 3 << "/out/app.pxdb";
        // An extension already in the name wins over the filter: app.hex does not become
        // app.hex.bin or app.bin.
        QTest::newRow("own extension") << true << "/out.d/app.hex" << 2 << "/out.d/app.hex";
        // The expected name is the one the test puts in the field beforehand, so a cancelled
        // dialog must leave it alone.
        QTest::newRow("cancelled") << false << "" << 2 << "/old/prev.bin";
    }

    void openDialogNamesTheFileWithTheExtensionOfItsFilter() {
        QFETCH(bool, confirmed);
        QFETCH(QString, chosen);
        QFETCH(int, filterIndex);
        QFETCH(QString, field);

        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        FakeDialogs& dialogs = fakeDialogs(form);
        // The file is a target to be written with this action; the names under /out are taken
        // although the test creates no such files.
        form.setChecked(form.optActionUpload, true);
        form.edtBinaryFile->setText("/old/prev.bin");
        // Queued before the click, as the handler asks for its answer at once. An empty optional
        // stands for a cancelled dialog.
        dialogs.fileAnswers.push_back(
            confirmed ? std::optional(WindowDialogs::FileChoice{chosen, filterIndex})
                      : std::nullopt);
        form.btnOpenBinaryFileClick(form.btnOpenBinaryFile);

        QCOMPARE(dialogs.openRequests.size(), size_t{1});
        QCOMPARE(dialogs.openRequests[0].filter,
                 QStringLiteral("KOR-VAL Binary File (*.pxdb)|*.pxdb|Binary File (*.bin)|*.bin|All "
                                "Files (*.*)|*.*"));
        // The dialog opens where the earlier file was: "/old/prev.bin" is split into the folder,
        // with its closing slash, and the name.
        QCOMPARE(dialogs.openRequests[0].folder, QStringLiteral("/old/"));
        QCOMPARE(dialogs.openRequests[0].fileName, QStringLiteral("prev.bin"));
        QCOMPARE(form.edtBinaryFile->text(), field);
        // The label shows only what follows the last slash, here of the completed name: "app.bin"
        // for "/out/app" with the binary filter.
        QCOMPARE(form.lblSelectedFile->text(), field.section('/', -1));
    }

    // One answer serves two openings: the first takes it, the second finds the queue empty and
    // counts as cancelled. Only the requests matter here.
    void openDialogStartsInTheProductsAndKeepsItsFilter() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        FakeDialogs& dialogs = fakeDialogs(form);
        dialogs.fileAnswers.push_back(WindowDialogs::FileChoice{"/x/a.bin", 2});
        form.btnOpenBinaryFileClick(form.btnOpenBinaryFile);
        form.btnOpenBinaryFileClick(form.btnOpenBinaryFile);
        // With no file named yet, the dialog starts in the tree's Products folder and suggests no
        // name.
        QCOMPARE(dialogs.openRequests[0].folder, q(tree.at("Products/")));
        QCOMPARE(dialogs.openRequests[0].fileName, QString());
        QCOMPARE(dialogs.openRequests[0].filterIndex, 1);
        // The filter picked in the first dialog, 2, is offered again by the second instead of the
        // initial 1.
        QCOMPARE(dialogs.openRequests[1].filterIndex, 2);
    }

    // The same button asks for a folder or for a single file, depending on the radio button, and
    // each choice has its own field. The product is given Ethernet for the web action used here.
    void webFolderAndFileChoosers() {
        AppTree tree;
        tree.catalogue(product("P", 2, "<ETHERNET>1</ETHERNET>"));
        fs::create_directories(tree.path("site"));
        TfrmFendra form(tree.appDir());
        FakeDialogs& dialogs = fakeDialogs(form);
        form.setChecked(form.optActionDownload_WEB, true);

        // The picker opens on the folder in the field only when that folder exists.
        form.edtWebSiteDir->setText(q(tree.at("missing")));
        // A single answer, used up by the first click; the second click therefore acts as a
        // cancelled picker.
        dialogs.folderAnswers = {q(tree.at("site"))};
        form.btnWebSiteDirClick(form.btnWebSiteDir);
        QCOMPARE(dialogs.folderRequests.back().title, QStringLiteral("STR_SELECT_WEB_SITE_FOLDER"));
        QCOMPARE(dialogs.folderRequests.back().folder, QString());
        QCOMPARE(form.edtWebSiteDir->text(), q(tree.at("site")));
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("site"));

        form.btnWebSiteDirClick(form.btnWebSiteDir); // cancelled: the field stays
        // The request is recorded even though it was cancelled, and it now starts at the existing
        // folder from the field.
        QCOMPARE(dialogs.folderRequests.back().folder, q(tree.at("site")));
        QCOMPARE(form.edtWebSiteDir->text(), q(tree.at("site")));

        // From here the button opens the file dialog, and its answer goes to edtWebSiteFile
        // instead of the folder field.
        form.setChecked(form.rbDownloadSingle_WEB, true);
        dialogs.fileAnswers.push_back(WindowDialogs::FileChoice{q(tree.at("site/index.htm")), 1});
        form.btnWebSiteDirClick(form.btnWebSiteDir);
        QCOMPARE(dialogs.openRequests.back().filter, QStringLiteral("All Files (*.*)|*.*"));
        // The web folder chosen before does not set the start of the file dialog: with the file
        // field still empty it opens in Products.
        QCOMPARE(dialogs.openRequests.back().folder, q(tree.at("Products/")));
        QCOMPARE(form.edtWebSiteFile->text(), q(tree.at("site/index.htm")));
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("index.htm"));
        // The label has the bare name, while getSelectedFile gives the full path and follows the
        // radio button from the folder to the file.
        QCOMPARE(q(form.getSelectedFile()), q(tree.at("site/index.htm")));
    }

    // The filter text is a row of pairs, description|patterns, and becomes one Qt entry per pair.
    // "*.*" turns into "*", since as a plain wildcard it would ask for a dot in the name.
    void qtFiltersKeepTheEntriesAndOfferNamesWithoutDots() {
        QCOMPARE(
            qtNameFilters("KOR-VAL Binary File (*.pxdb)|*.pxdb|Binary File (*.bin)|*.bin|All Files "
                          "(*.*)|*.*"),
            (QStringList{"KOR-VAL Binary File (*.pxdb)", "Binary File (*.bin)", "All Files (*)"}));
        // A description without its patterns gets them appended in brackets, and the semicolons
        // become the blanks Qt expects between patterns: "*.jpg;*.png" gives "(*.jpg *.png)".
        QCOMPARE(qtNameFilters("Pictures|*.jpg;*.png"), QStringList{"Pictures (*.jpg *.png)"});
    }

    void footerLinkOpensTheAddressAndTurnsRedUnderTheMouse() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        FakeDialogs& dialogs = fakeDialogs(form);
        form.show();
        // Reads the palette at each call, so the same lambda sees the colour before, during and
        // after the hover.
        const auto textColour = [&] {
            return form.lblTolvekSite->palette().color(QPalette::WindowText);
        };
        QCOMPARE(textColour(), QColor(0, 0, 255));

        // The events are built and sent straight to the label, so the test does not depend on
        // where the real pointer is. The move carries no button, as in a plain hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                         form.lblTolvekSite->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(form.lblTolvekSite, &move);
        QCOMPARE(textColour(), QColor(255, 0, 0));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(form.lblTolvekSite, &leave);
        QCOMPARE(textColour(), QColor(0, 0, 255));

        QTest::mouseClick(form.lblTolvekSite, Qt::LeftButton);
        // Exactly one address is opened, just as the label shows it, with no scheme put in front.
        QCOMPARE(dialogs.openedUrls, std::vector<QString>{"www.tolvek.example"});
        QCOMPARE(form.lblTolvekSite->text(), QStringLiteral("www.tolvek.example"));
    }

    // Names are trimmed and put in capitals, so " com4 " is offered as COM4. COM123 has too many
    // digits and ttyS9 is no COM name; both are dropped. The order of the listing is kept.
    void portListKeepsShortComNamesElseFallsBack_data() {
        QTest::addColumn<QStringList>("listed"); // "!" makes the listing fail
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("system ports") << QStringList{"COM3", "COM10", "COM123", " com4 ", "ttyS9"}
                                      << QStringList{"COM3", "COM10", "COM4"};
        QTest::newRow("none") << QStringList{} << numberedPorts(30);
        QTest::newRow("none usable") << QStringList{"COM100"} << numberedPorts(30);
        // COM3 comes before the failure but is lost with it: the listing throws instead of
        // returning a part, so the window falls back to the numbered ports.
        QTest::newRow("listing fails") << QStringList{"COM3", "!"} << numberedPorts(30);
    }

    void portListKeepsShortComNamesElseFallsBack() {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, offered);
        ListedPorts ports({});
        // The source holds its own copy of the row's names and builds the list when called. It has
        // to be in place before the window is constructed, since the box is checked right after
        // that.
        setSystemSerialPortSource([listed] {
            std::vector<SystemSerialPort> all;
            for (const QString& port : listed) {
                if (port == "!") throw std::runtime_error("no device list");
                all.push_back({"/dev/x", port.toStdString()});
            }
            return all;
        });
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        QCOMPARE(items(form.cmbSelectComPort), offered);
    }

    // The first window starts with COM1, although it stands second in the listing. The inner block
    // ends that window before the ports change, so the next one starts on the new list, without
    // COM1.
    void firstStartAndRefreshChooseThePort() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        ListedPorts ports({{"/dev/a", "COM3"}, {"/dev/b", "COM1"}, {"/dev/c", "COM7"}});
        {
            TfrmFendra form(tree.appDir());
            QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM1"));
        }
        ports.set({{"/dev/a", "COM3"}, {"/dev/c", "COM7"}});
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM3"));

        // Index 1 is COM7 in the list COM3, COM7. It is still present after the refresh and stays
        // chosen, although COM9 now heads the list.
        form.cmbSelectComPort->setCurrentIndex(1);
        ports.set({{"/dev/d", "COM9"}, {"/dev/c", "COM7"}});
        form.btnRefreshCOMlistClick(form.btnRefreshCOMlist);
        QCOMPARE(items(form.cmbSelectComPort), (QStringList{"COM9", "COM7"}));
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM7"));

        // COM7 is no longer listed, so the refresh cannot keep it and has to choose anew among
        // COM2 and COM9.
        ports.set({{"/dev/e", "COM2"}, {"/dev/d", "COM9"}});
        form.btnRefreshCOMlistClick(form.btnRefreshCOMlist);
        QCOMPARE(form.cmbSelectComPort->currentText(),
                 QStringLiteral("COM2")); // the chosen port is gone
    }
};

QTEST_MAIN(DialogsAndPorts)
#include "DialogsAndPortsTest.moc"
