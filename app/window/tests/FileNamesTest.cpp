// A file is the file named, byte for byte: however a name reaches the window
// (an argument, the file list, the file dialog, the settings), the operation
// gets that file, whatever text the window shows for it.
#include "OperationFixture.h"

#include "app/QtText.h"
#include "app/window/Controls.h"
#include "app/window/wndFendraTexts.h"

#include "ctrlOrb/DwlTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

using namespace window_testing;
using KELMO::CTRLORB::DwlOp;
using platform::MessageKind;

namespace {

// The names of the table, as bytes: each has a twin that a careless window would
// take in its place (written beside it, with other content).
const std::string latin1 = "caf\xe9.pxdb";           // not UTF-8: shown with U+FFFD
const std::string replaced = "caf\xef\xbf\xbd.pxdb"; // ... and this is U+FFFD itself
const std::string quoteInside = "a\"b.pxdb";
const std::string withoutQuote = "ab.pxdb";
const std::string spaces = "my app v2.pxdb";
const std::string utf8 = "caf\xc3\xa9 \xce\xa9.pxdb"; // "café Ω"

void writeProducts(const AppTree& tree) {
    tree.catalogue(product("P", 0, "<FW_DIR_NAME>P</FW_DIR_NAME>",
                           "<KernelRate>115200</KernelRate><Kernel>..\\Kernel\\k0.bin</Kernel>") +
                   product("W", 2, "<ETHERNET>1</ETHERNET>"));
    tree.write("Kernel/k0.bin", "K0");
    for (const std::string& name : {latin1, quoteInside, spaces, utf8})
        tree.write("Products/P/1.0/" + name, "named " + name);
    for (const std::string& twin : {replaced, withoutQuote})
        tree.write("Products/P/1.0/" + twin, "twin " + twin);
}

using Window = WindowOn<writeProducts>;

QByteArray qb(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string str(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The list's row of a file of the version folder: the rows follow the paths'
// bytes, and two of them may show alike.
int rowOf(const AppTree& tree, const std::string& name) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(tree.path("Products/P/1.0")))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The file of the version folder chosen the way the table says; false when the
// window did not take it.
bool chooseFile(TfrmFendra& form, const AppTree& tree, FakeDialogs& dialogs, const QString& way,
                const std::string& name) {
    const std::string path = tree.at("Products/P/1.0/" + name);
    if (way == "argument") return form.setBinaryFile(true, path);
    if (way == "dialog") {
        // The dialog shows a name; only the one file showing so can be meant.
        fs::remove(tree.path("Products/P/1.0/" + replaced));
        form.setChecked(form.chkUseExistingFile, false);
        dialogs.fileAnswers.push_back(WindowDialogs::FileChoice{q(path), 1});
        form.btnOpenBinaryFileClick(form.btnOpenBinaryFile);
        return true;
    }
    QTreeWidgetItem* row = form.lstExistingBinaryFile->topLevelItem(rowOf(tree, name));
    if (!row || !row->text(2).endsWith(q("/" + name))) return false;
    row->setSelected(true);
    return true;
}

} // namespace

class FileNames : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{}};

private slots:
    void initTestCase() {
        Window window; // the window's texts become their ids
    }

    void theOperationGetsTheFileNamed_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("op");
        for (const auto& [label, name] :
             {std::pair("Latin-1 byte", latin1), std::pair("quote inside", quoteInside),
              std::pair("spaces", spaces), std::pair("UTF-8", utf8)})
            for (const char* way : {"argument", "list", "dialog"})
                for (const int op : {int{DwlOp::Download}, int{DwlOp::Upload}}) {
                    if (op == DwlOp::Upload && QString(way) == "list")
                        continue; // no list for uploads
                    QTest::newRow(qPrintable(
                        QString("%1, %2, %3")
                            .arg(label, way, op == DwlOp::Upload ? "upload" : "download")))
                        << qb(name) << QString(way) << op;
                }
    }

    void theOperationGetsTheFileNamed() {
        QFETCH(QByteArray, name);
        QFETCH(QString, way);
        QFETCH(int, op);
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        FakeDialogs& dialogs = fakeDialogs(form);
        dialogs.confirmAnswers.push_back(true); // the upload may replace the file
        const std::string path = tree.at("Products/P/1.0/" + str(name));

        QVERIFY(chooseFile(form, tree, dialogs, way, str(name)));
        if (op == DwlOp::Upload) form.setChecked(form.optActionUpload, true);
        QCOMPARE(form.lblSelectedFile->caption(), q(str(name)));
        form.startDwlOp(op, false);

        QCOMPARE(texts(boxes, MessageKind::Error), std::vector<QString>{});
        QCOMPARE(engine.started.size(), size_t{1});
        // The path names that file (the list spells its folder its own way).
        const std::string given = engine.started[0].params.at("prgPath");
        QCOMPARE(fs::path(given).filename().native(), str(name));
        QCOMPARE(fileText(given), "named " + str(name));
        const std::string sent(engine.started[0].programImage.begin(),
                               engine.started[0].programImage.end());
        QCOMPARE(sent, op == DwlOp::Upload ? std::string() : "named " + str(name));
    }

    // A web folder keeps its bytes as the file does; the engine gets them as its path.
    void theWebFolderIsTheFolderNamed() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        const std::string folder = tree.at("site-" + latin1);
        tree.write("site-" + latin1 + "/index.htm", "<html/>");
        form.cmbProductType->setCurrentIndex(form.cmbProductType->findText("W"));
        form.cmbProductTypeChange(&form);
        form.setChecked(form.optActionDownload_WEB, true);
        QVERIFY(form.setWebSiteDir(folder));
        form.startDwlOp(DwlOp::DownloadWeb, false);
        QCOMPARE(engine.started.size(), size_t{1});
        QCOMPARE(std::string(engine.started[0].programImage.begin(),
                             engine.started[0].programImage.end()),
                 folder);
    }

    // A name the user types is the name: the bytes kept for what was shown before go.
    void aTypedNameTakesThePlaceOfTheKeptBytes() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        const std::string path = tree.at("Products/P/1.0/" + latin1);
        QVERIFY(form.setBinaryFile(false, path));
        QCOMPARE(std::string(form.getSelectedFile()), path);
        form.edtBinaryFile->setText(q(tree.at("Products/P/1.0/" + spaces)));
        QCOMPARE(std::string(form.getSelectedFile()), tree.at("Products/P/1.0/" + spaces));
        // The text shown for the kept bytes, typed back, names them again.
        form.edtBinaryFile->setText(q(path));
        QCOMPARE(std::string(form.getSelectedFile()), path);
    }

    // A name the dialog shows for two files, or for none, cannot be told from the
    // screen: the choice is refused and the earlier one stays.
    void aDialogNameThatCannotBeToldApartIsRefused_data() {
        QTest::addColumn<QByteArray>("shown"); // below the product folder
        QTest::newRow("two files shown alike") << qb("caf\xef\xbf\xbd"
                                                     "2.pxdb");
        QTest::newRow("a name and one with U+FFFD itself") << qb(replaced);
        QTest::newRow("no such file") << qb("n\xef\xbf\xbd"
                                            "ne.pxdb");
        QTest::newRow("a folder shown alike") << qb("d\xef\xbf\xbd"
                                                    "/app.pxdb");
    }

    void aDialogNameThatCannotBeToldApartIsRefused() {
        QFETCH(QByteArray, shown);
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeDialogs& dialogs = fakeDialogs(form);
        for (const char* twin : {"caf\xe8"
                                 "2.pxdb",
                                 "caf\xe9"
                                 "2.pxdb",
                                 "d\xe8/app.pxdb", "d\xe9/app.pxdb"})
            tree.write(std::string("Products/P/1.0/") + twin, "x");
        const std::string before = tree.at("Products/P/1.0/" + spaces);
        QVERIFY(form.setBinaryFile(false, before));
        const QString chosen = q(tree.at("Products/P/1.0/" + str(shown)));
        dialogs.fileAnswers.push_back(WindowDialogs::FileChoice{chosen, 1});
        form.btnOpenBinaryFileClick(form.btnOpenBinaryFile);

        QCOMPARE(texts(boxes, MessageKind::Error),
                 std::vector<QString>{q(MSG_UNUSABLE_NAME + "\n") + chosen});
        QCOMPARE(std::string(form.getSelectedFile()), before);
        QCOMPARE(form.lblSelectedFile->caption(), q(spaces));
    }

    // Double quotes around the whole of a name are the quoting of a name passed
    // on with them; a quote inside a name is part of it.
    void quotesAroundTheNameAreNoPartOfIt_data() {
        QTest::addColumn<QString>("given"); // %1 stands for the product's version folder
        QTest::addColumn<QString>("taken"); // "" when refused
        QTest::newRow("a quote inside") << "%1/a\"b.pxdb"
                                        << "%1/a\"b.pxdb";
        QTest::newRow("in quotes") << "\"%1/ab.pxdb\""
                                   << "%1/ab.pxdb";
        QTest::newRow("a quote inside, in quotes") << "\"%1/a\"b.pxdb\""
                                                   << "%1/a\"b.pxdb";
        QTest::newRow("spaces, in quotes") << "\"%1/my app v2.pxdb\""
                                           << "%1/my app v2.pxdb";
        QTest::newRow("a quote at the start only") << "\"%1/ab.pxdb"
                                                   << "";
        QTest::newRow("a quote at the end only") << "%1/ab.pxdb\""
                                                 << "";
        QTest::newRow("quotes alone") << "\"\""
                                      << "";
    }

    void quotesAroundTheNameAreNoPartOfIt() {
        QFETCH(QString, given);
        QFETCH(QString, taken);
        Window window;
        auto& [tree, status, boxes, form] = window;
        const QString folder = q(tree.at("Products/P/1.0"));
        QCOMPARE(form.setBinaryFile(true, fromQ(QString(given).replace("%1", folder))),
                 !taken.isEmpty());
        QCOMPARE(q(form.edtBinaryFile->path()), QString(taken).replace("%1", folder));
        QVERIFY(boxes.boxes.empty());
    }

    // The settings keep a name as its bytes, so the next start names the same file.
    void theSettingsKeepTheNameAsItsBytes() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        const std::string file = tree.at("Products/P/1.0/" + latin1);
        const std::string folder = tree.at("site-" + latin1);
        fs::create_directories(folder);
        QVERIFY(form.setBinaryFile(false, file));
        QVERIFY(form.setWebSiteDir(folder));
        form.edtWebSiteFile->setPath(folder + "/index.htm");
        form.saveIniFile(tree.at("Config/Fendra.ini"));
        const platform::IniDocument saved = storedSettings(tree.path("Config/Fendra.ini"));
        QCOMPARE(saved.readString("SETTINGS", "BinaryFileName", ""), file);
        QCOMPARE(saved.readString("SETTINGS", "WebSiteDir", ""), folder);

        TfrmFendra again(tree.appDir());
        QCOMPARE(std::string(again.edtBinaryFile->path()), file);
        QCOMPARE(std::string(again.edtWebSiteDir->path()), folder);
        QCOMPARE(std::string(again.edtWebSiteFile->path()), folder + "/index.htm");
        QCOMPARE(std::string(again.getSelectedFile()), file);
    }
};

QTEST_MAIN(FileNames)
#include "FileNamesTest.moc"
