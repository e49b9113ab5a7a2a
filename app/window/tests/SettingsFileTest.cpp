/*
 * Follows the main window's choices into its settings file and back. Most cases build a temporary
 * application tree, write Config/Fendra.ini into it and then construct a TfrmFendra on it, whose
 * constructor already loads that file. After that they look at the controls, or call saveIniFile
 * and read the result back through stored, choice or settingsText. The catalogue and the settings
 * must therefore be on disk before the form is made. The cases share the user folder, the trace
 * log and the port list of the test object, so some of them note the length of the log first or
 * clear away the key file.
 */
#include "WindowFixture.h"

#include "app/window/Controls.h"

#include "platform/DataProtection.h"
#include "platform/PlatformError.h"
#include "platform/tests/OtherUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace window_testing;

namespace {

// Three products, the second with two application files, the third with a web site.
void writeCatalogue(const AppTree& tree) {
    // The position in this string is the number that ProductType stores: 0 selects A, 1 selects B
    // and 2 selects W. Changing the order changes what the rows below mean.
    tree.catalogue(product("A", 0, "<FW_DIR_NAME>A</FW_DIR_NAME>") +
                   product("B", 1, "<FW_DIR_NAME>B</FW_DIR_NAME>") +
                   product("W", 2, "<ETHERNET>1</ETHERNET>"));
    // Two versions give B two rows in its file list, so BinaryFileIdx=1 is a valid choice for it
    // while 5 lies outside.
    tree.write("Products/B/1.0/b.pxdb", "1");
    tree.write("Products/B/1.1/b.pxdb", "2");
}

// The lines go straight under the header; several keys are joined with a line feed by the caller,
// as in "ProductType=2\nAction=3".
std::string settings(const std::string& lines) {
    return "[SETTINGS]\n" + lines;
}

QString stored(const fs::path& file, const char* key) {
    return QString::fromStdString(storedSettings(file).readString("SETTINGS", key, "<none>"));
}

// Two products alike but for their names, with Ethernet and two application
// files: whichever of them is chosen, every other stored choice still applies.
void writeTwins(const AppTree& tree) {
    // Both products name the same folder T and both have Ethernet. When a bad ProductType makes
    // the window fall from T2 back to T1, Action=3 and BinaryFileIdx=1 are thus still possible,
    // and a loss of either would be due to the load itself.
    const std::string alike = "<FW_DIR_NAME>T</FW_DIR_NAME><ETHERNET>1</ETHERNET>";
    tree.catalogue(product("T1", 1, alike) + product("T2", 1, alike));
    tree.write("Products/T/1.0/t.pxdb", "1");
    tree.write("Products/T/1.1/t.pxdb", "2");
}

// A choice for every key, none of them the default, in the order of the file.
const std::vector<std::pair<std::string, std::string>> everyChoice{
    {"ProductType", "1"},
    {"Action", "3"},
    {"Connection", "1"},
    {"COMnum", "COM4"},
    {"UserProgramMode", "2"},
    {"FullDownload", "1"},
    {"CheckFlashAfterDownload", "1"},
    {"IPAddress", "10.1.2.3"},
    {"RemotePort", "2121"},
    {"Username", "me"},
    {"Password", "pw"},
    {"ShowDownloadReport", "0"},
    {"UseExistingFile", "0"},
    {"BinaryFileName", "/x/a.bin"},
    {"BinaryFileIdx", "1"},
    {"WebSiteDir", "/www"},
    {"WebSiteFile", "/www/i.htm"},
    {"WebSiteAll_Single", "1"},
};

// A stored value as the user sees it again: the password opened.
QString choice(const fs::path& file, const std::string& key) {
    const std::string value = storedSettings(file).readString("SETTINGS", key, "<none>");
    // The sealed text is not what the user typed, so it is opened before the comparison with "pw".
    // A value that does not open falls through and is returned as stored, which the row with
    // "sealed1:AAAA" relies on.
    if (key == "Password")
        if (const auto clear = platform::unprotectForUser(value))
            return QString::fromStdString(*clear);
    return QString::fromStdString(value);
}

// A file removed when the case ends, however it ends.
struct RemovedAtEnd {
    fs::path path;
    // A failed QVERIFY or QCOMPARE leaves the case at once, so code at its end would be skipped; a
    // destructor runs on that path too.
    ~RemovedAtEnd() {
        // With the error_code overload a failed removal does not throw. An exception leaving this
        // destructor would end the whole test program.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// Looks at the bytes on disk. stored and settingsText also read a packed file, so neither of them
// could tell whether the save has packed it.
bool isPacked(const fs::path& file) {
    KELMO::Lzrw bytes;
    bytes.load(file.string());
    return bytes.isCompressed();
}

} // namespace

// The test runner makes one object of this class, so these fixtures stand before the first case
// and last until the final one. What has to be fresh for a case, its AppTree and its form, is
// local to that case.
class SettingsFile : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    // Holds the key file that sealing a password creates. A key left here by one case is seen by
    // the following ones.
    UserConfigFolder config;
    // Grows over all the cases. A case that searches it first notes the size and then looks only
    // at the text behind that point.
    TemporaryLog log;
    // COM3 is the first row and COM1 the second. That lets a case tell the two fallbacks apart: a
    // missing key gives COM1, a stored port that is not listed gives COM3 on saving.
    ListedPorts ports{{{"/dev/a", "COM3"}, {"/dev/b", "COM1"}, {"/dev/c", "COM4"}}};

private slots:
    // The values checked here are the defaults that the other cases mean when a key is missing or
    // cannot be used.
    void firstStartWithoutASettingsFile() {
        AppTree tree;
        writeCatalogue(tree);
        // Made before the form, so that a box shown while the form loads its settings would be
        // counted in the check below as well.
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.cmbProductType->currentText(), QStringLiteral("A"));
        QVERIFY(form.optActionDownload->isChecked());
        QCOMPARE(form.pgControlConnection->currentWidget(), form.tbsLocalConnection);
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM1"));
        QVERIFY(form.optPrgModeAuto->isChecked());
        QVERIFY(!form.chkFullDownload->isChecked());
        QVERIFY(!form.chkCheckFlashAfterDownload->isChecked());
        QVERIFY(form.chkUseExistingFile->isChecked());
        QVERIFY(form.lstExistingBinaryFile->selectedItems().isEmpty());
        QVERIFY(form.rbDownloadAll_WEB->isChecked());
        QCOMPARE(form.edtIPAddress->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(form.edtRemotePort->text(), QStringLiteral("21"));
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!fs::exists(tree.path("Config/Fendra.ini"))); // reading writes nothing

        // The edit takes any text; it is the save that falls back. "ftp" is no number, so the file
        // gets the default port 21.
        form.edtRemotePort->setText(QStringLiteral("ftp"));
        QVERIFY(form.saveIniFile(tree.at("Config/Fendra.ini")));
        QCOMPARE(stored(tree.path("Config/Fendra.ini"), "RemotePort"), QStringLiteral("21"));
    }

    // Each stored line, read and saved again without a change in between.
    void storedValuesComeBackAsTheSaveRulesSay_data() {
        // The text placed under [SETTINGS]. A row may need more than its own key, such as a
        // product that makes the stored action possible.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("saved");

        QTest::newRow("product") << "ProductType=1" << "ProductType" << "1";
        QTest::newRow("product outside the list") << "ProductType=9" << "ProductType" << "0";
        QTest::newRow("product no number") << "ProductType=x" << "ProductType" << "0";
        QTest::newRow("upload") << "Action=1" << "Action" << "1";
        // No radio button stands for 2, so the load leaves all three unchecked. The save still has
        // to write a number and writes 1, the one for upload.
        QTest::newRow("action never written") << "Action=2" << "Action" << "1";
        // The product comes along because the web action goes with W, the one product here with
        // Ethernet.
        QTest::newRow("web site") << "ProductType=2\nAction=3" << "Action" << "3";
        QTest::newRow("remote page") << "Connection=1" << "Connection" << "1";
        QTest::newRow("page 5 is local") << "Connection=5" << "Connection" << "0";
        // The port is found without regard to letter case, and the save writes the spelling of the
        // list.
        QTest::newRow("port in lower case") << "COMnum=com4" << "COMnum" << "COM4";
        QTest::newRow("port not listed") << "COMnum=COM9" << "COMnum" << "COM3";
        QTest::newRow("lines DTR-RTS") << "UserProgramMode=2" << "UserProgramMode" << "2";
        QTest::newRow("lines outside 0-3") << "UserProgramMode=7" << "UserProgramMode" << "0";
        QTest::newRow("full download") << "FullDownload=1" << "FullDownload" << "1";
        // A number other than zero is not enough for this flag: 1 is kept, 2 is saved as 0.
        QTest::newRow("full download 2") << "FullDownload=2" << "FullDownload" << "0";
        QTest::newRow("flash check") << "CheckFlashAfterDownload=1" << "CheckFlashAfterDownload"
                                     << "1";
        QTest::newRow("remote port") << "RemotePort=2121" << "RemotePort" << "2121";
        QTest::newRow("remote port no number") << "RemotePort=ftp" << "RemotePort" << "21";
        QTest::newRow("user") << "Username=me" << "Username" << "me";
        // A stored 1 does not check the report box, so the save writes 0 whatever the file said.
        QTest::newRow("report always off") << "ShowDownloadReport=1" << "ShowDownloadReport" << "0";
        QTest::newRow("no existing file") << "UseExistingFile=0" << "UseExistingFile" << "0";
        QTest::newRow("binary") << "BinaryFileName=/x/a.bin" << "BinaryFileName" << "/x/a.bin";
        QTest::newRow("file row") << "ProductType=1\nBinaryFileIdx=1" << "BinaryFileIdx" << "1";
        // B has two rows, 0 and 1. Row 5 selects nothing, which is saved as -1 and not as the
        // first row.
        QTest::newRow("file row outside") << "ProductType=1\nBinaryFileIdx=5" << "BinaryFileIdx"
                                          << "-1";
        QTest::newRow("single web file") << "ProductType=2\nAction=3\nWebSiteAll_Single=1"
                                         << "WebSiteAll_Single" << "1";
        // The choice of a single web file counts only together with the web action; under another
        // action the save writes 0.
        QTest::newRow("single, not the web action") << "WebSiteAll_Single=1"
                                                    << "WebSiteAll_Single" << "0";
        QTest::newRow("web folder") << "WebSiteDir=/www" << "WebSiteDir" << "/www";
    }

    void storedValuesComeBackAsTheSaveRulesSay() {
        QFETCH(QString, lines);
        QFETCH(QString, key);
        QFETCH(QString, saved);

        AppTree tree;
        writeCatalogue(tree);
        tree.write("Config/Fendra.ini", settings(lines.toStdString()));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        // Saved under a new name on purpose. A save keeps what the target file already holds, so a
        // line left over in the loaded file could pass for one that the form has written.
        const fs::path out = tree.path("Config/saved.ini");
        QVERIFY(form.saveIniFile(out.string()));
        QCOMPARE(stored(out, key.toLatin1().constData()), saved);
    }

    void loadingAppliesTheChoicesThroughTheirHandlers() {
        AppTree tree;
        writeCatalogue(tree);
        tree.write("Config/Fendra.ini",
                   settings("ProductType=2\nAction=3\nWebSiteAll_Single=1\nWebSiteFile=/w/i.htm\n"
                            "ShowDownloadReport=1\nConnection=1\nPassword=plain\n"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QVERIFY(form.optActionDownload_WEB->isChecked());
        QVERIFY(form.rbDownloadSingle_WEB->isChecked());
        // Asks isHidden because the window itself is not shown here: isVisible would be false for
        // its children however the handlers had set them.
        QVERIFY(!form.edtWebSiteFile->isHidden()); // the handlers ran
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("i.htm"));
        QVERIFY(!form.chbShowReportAfterDwl->isChecked());
        QCOMPARE(form.pgControlConnection->currentWidget(), form.tbsRemoteConnection);
        // The stored password is not in sealed form; it is taken as it stands and not dropped.
        QCOMPARE(form.edtPassword->text(), QStringLiteral("plain"));

        // A stored action 2 leaves every action unchecked.
        tree.write("Config/Fendra.ini", settings("Action=2\n"));
        // A new window on the same tree, so the rewritten file is read by the constructor and
        // nothing remains from the first window's choices.
        TfrmFendra second(tree.appDir());
        for (const QRadioButton* action : {second.optActionDownload, second.optActionUpload,
                                          second.optActionDownload_WEB})
            QVERIFY(!action->isChecked());
        // A product outside the list keeps the first product, and the keys after it
        // are applied all the same; the result tells of the failure.
        tree.write("Config/Fendra.ini", settings("ProductType=7\nCOMnum=COM4\n"));
        TfrmFendra third(tree.appDir());
        QCOMPARE(third.cmbProductType->currentIndex(), 0);
        QCOMPARE(third.cmbSelectComPort->currentText(), QStringLiteral("COM4"));
        // The result is false as soon as one key could not be applied, although COM4 from the line
        // after it is in place. A caller cannot take false to mean that nothing was loaded.
        QVERIFY(!third.loadIniFile(tree.at("Config/Fendra.ini")));
        // A missing file is no failure. The load returns true and puts the defaults back, so the
        // COM4 shown until now gives way to COM1.
        QVERIFY(third.loadIniFile(tree.at("Config/missing.ini")));
        QCOMPARE(third.cmbProductType->currentText(), QStringLiteral("A"));
        QCOMPARE(third.cmbSelectComPort->currentText(), QStringLiteral("COM1"));
    }

    // One value that cannot be used, then a save: that key keeps its default (or
    // what its rule makes of the value), every other key what the user chose.
    void aValueThatCannotBeUsedCostsNoOtherChoice_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("bad");
        // Holds a list of key=value parts divided by blanks. A key not named here must be saved
        // just as everyChoice has it, and an empty text means no difference at all.
        QTest::addColumn<QString>("saved"); // the keys saved otherwise than stored
        QTest::addColumn<bool>("failing");  // its application raised

        // Stands in the edit for a byte that is not valid UTF-8, and is what the save then writes.
        // The file name with one such byte comes back with one such character.
        const QString replacement = QString(QChar::ReplacementCharacter);
        // The list has rows 0 and 1. The window stays on row 0, reports the failure and still
        // applies the seventeen keys that follow.
        QTest::newRow("product past the list") << "ProductType" << QByteArray("9")
                                               << "ProductType=0" << true;
        QTest::newRow("no product") << "ProductType" << QByteArray("-1") << "ProductType=0"
                                    << true;
        // Two keys change from one bad value. With no action checked the save writes 1, and as
        // that is not the web action, WebSiteAll_Single falls from 1 to 0.
        QTest::newRow("action never written")
            << "Action" << QByteArray("2") << "Action=1 WebSiteAll_Single=0" << false;
        QTest::newRow("page no number") << "Connection" << QByteArray("x") << "Connection=0"
                                        << false;
        QTest::newRow("port not listed") << "COMnum" << QByteArray("COM9") << "COMnum=COM3"
                                         << false;
        QTest::newRow("lines outside 0-3") << "UserProgramMode" << QByteArray("7")
                                           << "UserProgramMode=0" << false;
        QTest::newRow("full download 2") << "FullDownload" << QByteArray("2") << "FullDownload=0"
                                         << false;
        QTest::newRow("flash check no number") << "CheckFlashAfterDownload" << QByteArray("on")
                                               << "CheckFlashAfterDownload=0" << false;
        QTest::newRow("address not UTF-8") << "IPAddress" << QByteArray("\xff")
                                           << "IPAddress=" + replacement << false;
        QTest::newRow("remote port no number") << "RemotePort" << QByteArray("ftp")
                                               << "RemotePort=21" << false;
        QTest::newRow("user not UTF-8") << "Username" << QByteArray("\xc3")
                                        << "Username=" + replacement << false;
        // A sealed text that does not open is written back unchanged and does not make the load
        // fail.
        QTest::newRow("password sealed elsewhere") << "Password" << QByteArray("sealed1:AAAA")
                                                   << "Password=sealed1:AAAA" << false;
        // The save writes 0, which is what everyChoice holds for this key anyway, so there is no
        // difference to name.
        QTest::newRow("report on") << "ShowDownloadReport" << QByteArray("1") << "" << false;
        QTest::newRow("existing file 5") << "UseExistingFile" << QByteArray("5") << "" << false;
        QTest::newRow("file not UTF-8") << "BinaryFileName" << QByteArray("/x/\xff.bin")
                                        << "BinaryFileName=/x/" + replacement + ".bin" << false;
        QTest::newRow("file row past the list") << "BinaryFileIdx" << QByteArray("99")
                                                << "BinaryFileIdx=-1" << false;
        QTest::newRow("web folder not UTF-8") << "WebSiteDir" << QByteArray("\xff")
                                              << "WebSiteDir=" + replacement << false;
        QTest::newRow("web file not UTF-8") << "WebSiteFile" << QByteArray("\xff")
                                            << "WebSiteFile=" + replacement << false;
        // Here 7 ends as the 1 of everyChoice, unlike FullDownload, where 2 is saved as 0. The
        // keys do not share one rule for odd numbers.
        QTest::newRow("web choice 7") << "WebSiteAll_Single" << QByteArray("7") << "" << false;
    }

    void aValueThatCannotBeUsedCostsNoOtherChoice() {
        QFETCH(QString, key);
        QFETCH(QByteArray, bad);
        QFETCH(QString, saved);
        QFETCH(bool, failing);

        // The key the password is sealed with goes with the case: other cases count on none.
        const RemovedAtEnd sealingKey{config.keyFile()};
        AppTree tree;
        writeTwins(tree);
        std::string lines;
        // Writes every key in the order of everyChoice and swaps in the bad bytes for just one of
        // them, so that each difference after the save can be traced to that key.
        for (const auto& [name, value] : everyChoice)
            lines += name + "=" + (name == key.toStdString() ? bad.toStdString() : value) + "\n";
        tree.write("Config/Fendra.ini", settings(lines));
        // Taken before the form exists, because its constructor loads the file and may already
        // write the message that is searched for below.
        const std::size_t logged = log.text().size();
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        const fs::path file = tree.path("Config/Fendra.ini");
        // Loads a second time to get the result, which the constructor does not hand out. The file
        // has not been saved in between, so it still holds the bad value.
        QCOMPARE(form.loadIniFile(file.string()), !failing);
        QVERIFY(form.saveIniFile(file.string()));

        // Starts from the stored choices and then overwrites the exceptions of the row.
        std::map<std::string, QString> expected;
        for (const auto& [name, value] : everyChoice)
            expected[name] = QString::fromStdString(value);
        // SkipEmptyParts makes an empty text yield no change. In the line below, section with a
        // start but no end takes all that follows the first equals sign, so a value may contain
        // one itself.
        for (const QString& change : saved.split(' ', Qt::SkipEmptyParts))
            expected[change.section('=', 0, 0).toStdString()] = change.section('=', 1);
        for (const auto& [name, value] : everyChoice)
            QCOMPARE(choice(file, name), expected[name]);
        const std::string trace = log.text().substr(logged);
        // Compares two truth values, so it also fails when a key that was applied is named in the
        // log.
        QCOMPARE(trace.find("The setting " + key.toStdString() + " cannot be used") !=
                     std::string::npos,
                 failing);
        QVERIFY(boxes.boxes.empty());
    }

    // Without any product the product and the action cannot be applied: each
    // is named in the trace log, and every key after them still applies.
    void keysAfterAFailingOneStillApply() {
        AppTree tree;
        // An empty catalogue leaves the product list without a row, so that even ProductType=0
        // lies outside it.
        tree.catalogue("");
        tree.write("Config/Fendra.ini",
                   settings("ProductType=0\nAction=1\nCOMnum=COM4\nUserProgramMode=3\n"
                            "WebSiteDir=/www\n"));
        const std::size_t logged = log.text().size();
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM4"));
        QVERIFY(form.optPrgModeManual->isChecked());
        QCOMPARE(form.edtWebSiteDir->text(), QStringLiteral("/www"));
        QVERIFY(form.optActionDownload->isChecked()); // the action's default
        QVERIFY(!form.loadIniFile(tree.at("Config/Fendra.ini")));

        const std::string trace = log.text().substr(logged);
        for (const char* key : {"ProductType", "Action"})
            QVERIFY(trace.find("The setting " + std::string(key) + " cannot be used") !=
                    std::string::npos);
        // A key that could be applied is not to be named; otherwise the log would not show which
        // choice was lost.
        QVERIFY(trace.find("The setting COMnum") == std::string::npos);
    }

    // A file name may hold a line break; stored as it stands it would add lines
    // of its own to the file. The key is saved empty instead, and named.
    void aLineBreakInAValueAddsNoKeyOrSection() {
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        const std::size_t logged = log.text().size();
        RecordedBoxes boxes;
        std::string firstSave;
        {
            TfrmFendra form(tree.appDir());
            form.setChecked(form.optActionUpload, true);
            form.edtBinaryFile->setText(
                QStringLiteral("/p/a.bin\nProductType=2\r\n[Planted]\nInjected=1"));
            // A single carriage return, with no line feed after it, must count as a line break
            // too.
            form.edtWebSiteDir->setText(QStringLiteral("/www\r"));
            QVERIFY(form.edtBinaryFile->text().contains('\n')); // the edit keeps it
            QVERIFY(form.saveIniFile(file.string()));
            // Kept as text for the comparison at the end of the case, which the second form's save
            // has to match exactly.
            firstSave = settingsText(file);
        }
        const platform::IniDocument ini = storedSettings(file);
        // value gives an optional, so this tells a key that is present and empty from one that was
        // left out.
        QCOMPARE(ini.value("SETTINGS", "BinaryFileName"), std::optional<std::string>(""));
        QCOMPARE(ini.value("SETTINGS", "WebSiteDir"), std::optional<std::string>(""));
        QCOMPARE(ini.value("SETTINGS", "ProductType"), std::optional<std::string>("0"));
        QCOMPARE(ini.value("SETTINGS", "Action"), std::optional<std::string>("1"));
        QVERIFY(firstSave.find("Planted") == std::string::npos);
        QVERIFY(firstSave.find("Injected") == std::string::npos);
        const std::string trace = log.text().substr(logged);
        for (const char* key : {"BinaryFileName", "WebSiteDir"})
            QVERIFY(trace.find("The setting " + std::string(key) + " holds a line break") !=
                    std::string::npos);

        // Loaded and saved again: the same keys, the same file.
        {
            TfrmFendra form(tree.appDir());
            // The first form is gone by now, so the empty edit shows what the file holds and not
            // what had been typed.
            QCOMPARE(form.edtBinaryFile->text(), QString());
            QVERIFY(form.saveIniFile(file.string()));
        }
        // Saving what was just loaded must not change the text; keys that moved or doubled with
        // each save would show here.
        QCOMPARE(settingsText(file), firstSave);
    }

    // Blanks at the ends of a name are part of it: "site " is another folder than "site".
    void aValueComesBackWithTheBlanksAtItsEnds() {
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        RecordedBoxes boxes;
        {
            TfrmFendra form(tree.appDir());
            form.edtWebSiteDir->setPath("site ");
            form.edtWebSiteFile->setPath(" site/i.htm");
            // The quotation marks belong to the name. The file uses the same marks to protect
            // blanks, so reading must not take these for its own and strip them.
            form.edtUsername->setText(QStringLiteral("\"me\""));
            QVERIFY(form.saveIniFile(file.string()));
        }
        // The line breaks on both sides make sure that the whole line is compared: the marks
        // enclose the value, blank included, and nothing follows them.
        QVERIFY(settingsText(file).find("\r\nWebSiteDir=\"site \"\r\n") != std::string::npos);
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.edtWebSiteDir->path(), KELMO::Str("site "));
        QCOMPARE(form.edtWebSiteFile->path(), KELMO::Str(" site/i.htm"));
        QCOMPARE(form.edtUsername->text(), QStringLiteral("\"me\""));
    }

    // A plain file written by an editor that puts a byte order mark first.
    void aByteOrderMarkCostsNoSetting() {
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        // The first three bytes are the UTF-8 byte order mark. Read as part of the first line they
        // would spoil the section header, and COM4 would not be found.
        tree.write("Config/Fendra.ini", "\xEF\xBB\xBF[SETTINGS]\r\nCOMnum=COM4\r\nExtra=kept\r\n");
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM4"));
        QVERIFY(form.saveIniFile(file.string()));
        // The file was plain when loaded; a save packs it in any case.
        QVERIFY(isPacked(file));
        // Keys the file already had keep their places, the unknown Extra among them. The missing
        // ones are added behind, beginning with ProductType.
        QVERIFY2(settingsText(file).starts_with("[SETTINGS]\r\nCOMnum=COM4\r\nExtra=kept\r\nProductType=0\r\n"),
                 settingsText(file).c_str());
    }

    void packedPlainAndDamagedFiles_data() {
        // Means the form of the file on disk, not the window, which is why the window in the case
        // below has another name.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("port");
        QTest::newRow("packed") << "packed" << "COM4";
        QTest::newRow("plain") << "plain" << "COM4";
        // A file that cannot be unpacked counts like a missing one: the port is the default COM1,
        // not the stored COM4.
        QTest::newRow("damaged") << "damaged" << "COM1";
    }

    void packedPlainAndDamagedFiles() {
        QFETCH(QString, form);
        QFETCH(QString, port);

        AppTree tree;
        writeCatalogue(tree);
        const std::string text = settings("COMnum=COM4\n");
        KELMO::Lzrw bytes;
        bytes.compressData(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<std::uint32_t>(text.size()));
        // An exclusive or with a value other than zero is certain to change the byte, so the file
        // really differs from the packed one.
        if (form == "damaged") bytes.back() ^= 0x55;
        const std::string file = form == "plain" ? text : std::string(bytes.begin(), bytes.end());
        tree.write("Config/Fendra.ini", file);

        RecordedBoxes boxes;
        TfrmFendra window(tree.appDir());
        QCOMPARE(window.cmbSelectComPort->currentText(), port);
        // Saving over the damaged file must work as well and leave a file that is packed and can
        // be read again.
        QVERIFY(window.saveIniFile(tree.at("Config/Fendra.ini")));
        QVERIFY(isPacked(tree.path("Config/Fendra.ini")));
        QCOMPARE(stored(tree.path("Config/Fendra.ini"), "COMnum"), port);
    }

    void otherSectionsAndKeysSurviveEverySave() {
        AppTree tree;
        writeCatalogue(tree);
        // The header is in lower case and follows another section. The save has to find it as
        // SETTINGS and add its keys there, not start a second section.
        tree.write("Config/Fendra.ini",
                   "[Other]\nkept=1\n[settings]\nExtra=also kept\nCOMnum=COM4\n");
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        const fs::path file = tree.path("Config/Fendra.ini");
        // Row 0 is COM3, so the stored COM4 must be replaced in its own line and not be repeated
        // further down.
        form.cmbSelectComPort->setCurrentIndex(0);
        QVERIFY(form.saveIniFile(file.string()));
        QVERIFY(isPacked(file));
        form.setChecked(form.optActionUpload, true);
        QVERIFY(form.saveIniFile(file.string())); // the second save reads the packed file
        const platform::IniDocument ini = storedSettings(file);
        QCOMPARE(ini.value("Other", "kept"), std::optional<std::string>("1"));
        QCOMPARE(ini.value("SETTINGS", "Extra"), std::optional<std::string>("also kept"));
        QCOMPARE(ini.value("SETTINGS", "COMnum"), std::optional<std::string>("COM3"));
        QCOMPARE(ini.value("SETTINGS", "Action"), std::optional<std::string>("1"));
        // Keys in the order of the settings after the ones the file had.
        QVERIFY(settingsText(file).find("[settings]\r\nExtra=also kept\r\nCOMnum=COM3\r\n"
                                        "ProductType=0\r\nAction=1\r\n") != std::string::npos);
    }

    void aReadOnlyFolderStillLoadsAndAFailedWriteRaises() {
        AppTree tree;
        writeCatalogue(tree);
        tree.write("Config/Fendra.ini", settings("COMnum=COM4\n"));
        ::chmod(tree.path("Config").c_str(), 0555);
        RecordedBoxes boxes;
        // Built while the folder cannot be written. The mode is put back before the first check,
        // so that a failed check does not leave the folder read-only.
        TfrmFendra form(tree.appDir());
        ::chmod(tree.path("Config").c_str(), 0755);
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM4"));
        // Nothing but the two files: the text is read in memory.
        QCOMPARE(std::distance(fs::directory_iterator(tree.path("Config")), {}), 2);

        const fs::path nowhere = tree.path("Missing/Fendra.ini");
        // A file that cannot be written shows as an exception and not as a false result, and the
        // save does not make the missing folder by itself.
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError, form.saveIniFile(nowhere.string()));
        QVERIFY(!fs::exists(tree.path("Missing")));
    }

    // File modes must count: as root the save runs as another user.
    void aReadOnlySettingsFileStaysAndTheSaveIsRefusedWithTheReason() {
        // An empty text means that modes are obeyed here. Otherwise it holds the reason, which
        // becomes the message of the skipped case.
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        tree.write("Config/Fendra.ini", settings("COMnum=COM4\n"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        // Makes the form differ from the file, so that a write which went through after all would
        // be seen in the text compared below.
        form.cmbSelectComPort->setCurrentIndex(0);
        // The other user must be able to reach the file. If the folders kept it out, the refusal
        // would say nothing about the mode of the file itself.
        testing_support::shareWithOtherUser(tree.dir.path());
        ::chmod(file.c_str(), 0444);

        // Both outcomes come back as text. A save that is not refused returns "saved", which then
        // fails the comparison with the expected message.
        const std::optional<std::string> message = testing_support::asOtherUser([&] {
            try {
                form.saveIniFile(file.string());
                return std::string("saved");
            } catch (const platform::PlatformError& e) {
                return e.message();
            }
        });
        if (!message) QSKIP("could not switch to the other user");
        QCOMPARE(QString::fromStdString(*message),
                 q("Cannot write file " + tree.at("Config/Fendra.ini") + ": Permission denied"));
        // The text on disk is still plain and unchanged to the byte, so the refused save had not
        // begun to write.
        QCOMPARE(fileText(file), settings("COMnum=COM4\n"));
        QCOMPARE(fs::status(file).permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The same number of entries as before: a refused save leaves no extra file in the folder.
        QCOMPARE(std::distance(fs::directory_iterator(tree.path("Config")), {}), 2);
    }

    void passwordIsNeverStoredInClear() {
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        RecordedBoxes boxes;
        {
            // An empty password needs no key.
            TfrmFendra form(tree.appDir());
            QVERIFY(form.saveIniFile(file.string()));
            QCOMPARE(stored(file, "Password"), QString());
            // Holds only as long as no case before this one has left a key in the shared folder.
            QVERIFY(!fs::exists(config.keyFile()));
            form.edtPassword->setText(QStringLiteral("s3cret"));
            QVERIFY(form.saveIniFile(file.string()));
        }
        const QString sealed = stored(file, "Password");
        QVERIFY(sealed.startsWith("sealed1:"));
        // Guards the next check, which an empty text would pass without proving anything.
        QVERIFY(!settingsText(file).empty());
        QVERIFY(settingsText(file).find("s3cret") == std::string::npos);
        {
            TfrmFendra form(tree.appDir());
            QCOMPARE(form.edtPassword->text(), QStringLiteral("s3cret"));
        }

        // A value in clear is taken, and sealed by the next save.
        tree.write("Config/Fendra.ini", settings("Password=typed by hand\n"));
        {
            TfrmFendra form(tree.appDir());
            QCOMPARE(form.edtPassword->text(), QStringLiteral("typed by hand"));
            QVERIFY(form.saveIniFile(file.string()));
            QCOMPARE(platform::unprotectForUser(stored(file, "Password").toStdString()),
                     std::optional<std::string>("typed by hand"));
        }
    }

    void aPasswordThatCannotBeOpenedIsKeptAsItWas_data() {
        QTest::addColumn<QString>("value");
        // The empty value is a sign for the case to seal a text itself: what sealing gives depends
        // on the user's key and cannot be written into a table.
        QTest::newRow("another key") << "";
        QTest::newRow("damaged") << "sealed1:AAAA";
    }

    void aPasswordThatCannotBeOpenedIsKeptAsItWas() {
        QFETCH(QString, value);
        AppTree tree;
        writeCatalogue(tree);
        std::string sealed = value.toStdString();
        if (sealed.empty()) {
            // Sealed with a key that is gone: the user's key is another one now.
            sealed = platform::protectForUser("old");
            fs::remove(config.keyFile());
            // Called for its side effect. With the key file removed, sealing anything creates a
            // new key, and the text sealed before can no longer be opened.
            platform::protectForUser("makes a new key");
        }
        tree.write("Config/Fendra.ini", settings("Password=" + sealed + "\n"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.edtPassword->text(), QString());
        const fs::path file = tree.path("Config/Fendra.ini");
        // The edit is empty, yet its emptiness must not be saved as the password. As long as
        // nobody has typed there, the stored text is carried over unchanged.
        QVERIFY(form.saveIniFile(file.string()));
        QCOMPARE(stored(file, "Password"), QString::fromStdString(sealed));

        // Typing ends that protection: the old sealed text is replaced by the new password, sealed
        // with the present key.
        form.edtPassword->setText(QStringLiteral("new"));
        QVERIFY(form.saveIniFile(file.string()));
        QCOMPARE(platform::unprotectForUser(stored(file, "Password").toStdString()),
                 std::optional<std::string>("new"));
    }
};

// Creates the application object that widgets need and runs the private slots in the order of
// their declaration. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(SettingsFile)
#include "SettingsFileTest.moc"
