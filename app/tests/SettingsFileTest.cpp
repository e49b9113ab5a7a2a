/*
 * Runs the main window against settings files written into an application tree and checks two
 * directions: what the controls show after the window has read the file, and what a save puts
 * back. Most tests write Config/Fendra.ini first and then build the window, because the window
 * reads its settings while it is being constructed. Saved files are read back through the helpers
 * below instead of through a second window, so a mistake in loading cannot hide one in saving. The
 * fixture members live as long as the test object, so the user's key file carries over from one
 * test to the next.
 */
#include "WindowFixture.h"

#include "app/Controls.h"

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

#include <sys/stat.h>

using namespace window_testing;

namespace {

// Three products, the second with two application files, the third with a web site.
void writeCatalogue(const AppTree& tree) {
    // A product's place here is the number the tests store as ProductType: 0 is A, 1 is B and 2 is
    // W.
    tree.catalogue(product("A", 0, "<FW_DIR_NAME>A</FW_DIR_NAME>") +
                   product("B", 1, "<FW_DIR_NAME>B</FW_DIR_NAME>") +
                   product("W", 2, "<ETHERNET>1</ETHERNET>"));
    // Two files give the list rows 0 and 1, so BinaryFileIdx=1 is the last valid row and 5 lies
    // outside.
    tree.write("Products/B/1.0/b.pxdb", "1");
    tree.write("Products/B/1.1/b.pxdb", "2");
}

std::string settings(const std::string& lines) {
    return "[SETTINGS]\n" + lines;
}

// The fallback text keeps a missing key apart from a key stored with an empty value, which the
// password test depends on.
QString stored(const fs::path& file, const char* key) {
    return QString::fromStdString(storedSettings(file).readString("SETTINGS", key, "<none>"));
}

// Looks at the loaded bytes themselves, because reading the settings back succeeds for a plain
// file as well and would not show the difference.
bool isPacked(const fs::path& file) {
    KELMO::Lzrw bytes;
    bytes.load(file.string());
    return bytes.isCompressed();
}

} // namespace

class SettingsFile : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    // Holds the key file for sealed passwords. Nothing here clears it between tests, so a test
    // that expects no key must run before any test that seals something.
    UserConfigFolder config;
    TemporaryLog log;
    // The order is deliberately not sorted: COM3 is the first entry of the box while COM1 is the
    // default, so a test can tell "fell back to the first entry" from "took the default".
    ListedPorts ports{{{"/dev/a", "COM3"}, {"/dev/b", "COM1"}, {"/dev/c", "COM4"}}};

private slots:
    void firstStartWithoutASettingsFile() {
        AppTree tree;
        writeCatalogue(tree);
        // Stands before the window so that it is already in place when the constructor reads the
        // settings; the check for no boxes covers that phase too.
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

        // Text that is no number is not written; the save puts the default 21 in its place.
        form.edtRemotePort->setText(QStringLiteral("ftp"));
        QVERIFY(form.saveIniFile(tree.at("Config/Fendra.ini")));
        QCOMPARE(stored(tree.path("Config/Fendra.ini"), "RemotePort"), QStringLiteral("21"));
    }

    // Each stored line, read and saved again without a change in between.
    void storedValuesComeBackAsTheSaveRulesSay_data() {
        // Qt calls this function first and then runs the test of the same name once for each row:
        // the lines in the file, the key to look up, and the value expected after the save.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("saved");

        QTest::newRow("product") << "ProductType=1" << "ProductType" << "1";
        // A number past the last product leaves the box without a selection, and that index, -1,
        // is saved. Text that is no number, as in the next row, counts as 0 and selects the first
        // product.
        QTest::newRow("product outside the list") << "ProductType=9" << "ProductType" << "-1";
        QTest::newRow("product no number") << "ProductType=x" << "ProductType" << "0";
        QTest::newRow("upload") << "Action=1" << "Action" << "1";
        // Action 2 checks none of the three buttons, and a save without a checked action writes 1.
        QTest::newRow("action never written") << "Action=2" << "Action" << "1";
        QTest::newRow("web site") << "ProductType=2\nAction=3" << "Action" << "3";
        QTest::newRow("remote page") << "Connection=1" << "Connection" << "1";
        QTest::newRow("page 5 is local") << "Connection=5" << "Connection" << "0";
        QTest::newRow("port in lower case") << "COMnum=com4" << "COMnum" << "COM4";
        // An unknown port falls to the box's first entry, COM3. The default COM1 applies only when
        // the key is missing.
        QTest::newRow("port not listed") << "COMnum=COM9" << "COMnum" << "COM3";
        QTest::newRow("lines DTR-RTS") << "UserProgramMode=2" << "UserProgramMode" << "2";
        QTest::newRow("lines outside 0-3") << "UserProgramMode=7" << "UserProgramMode" << "0";
        QTest::newRow("full download") << "FullDownload=1" << "FullDownload" << "1";
        // Only 1 switches the option on; other numbers are not treated as true.
        QTest::newRow("full download 2") << "FullDownload=2" << "FullDownload" << "0";
        QTest::newRow("flash check") << "CheckFlashAfterDownload=1" << "CheckFlashAfterDownload"
                                     << "1";
        QTest::newRow("remote port") << "RemotePort=2121" << "RemotePort" << "2121";
        QTest::newRow("remote port no number") << "RemotePort=ftp" << "RemotePort" << "21";
        QTest::newRow("user") << "Username=me" << "Username" << "me";
        QTest::newRow("report always off") << "ShowDownloadReport=1" << "ShowDownloadReport" << "0";
        QTest::newRow("no existing file") << "UseExistingFile=0" << "UseExistingFile" << "0";
        QTest::newRow("binary") << "BinaryFileName=/x/a.bin" << "BinaryFileName" << "/x/a.bin";
        QTest::newRow("file row") << "ProductType=1\nBinaryFileIdx=1" << "BinaryFileIdx" << "1";
        QTest::newRow("file row outside") << "ProductType=1\nBinaryFileIdx=5" << "BinaryFileIdx"
                                          << "-1";
        QTest::newRow("single web file") << "ProductType=2\nAction=3\nWebSiteAll_Single=1"
                                         << "WebSiteAll_Single" << "1";
        // The choice counts only together with Action=3. Here the action is another one, so the
        // stored 1 comes back as 0.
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
        // Saving to a new file matters: a save keeps what the target already holds, so writing
        // over Fendra.ini could pass with the old line still in place.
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
        // isHidden asks for the widget's own flag. isVisible would also need every parent to be
        // shown, and this test shows no window.
        QVERIFY(!form.edtWebSiteFile->isHidden()); // the handlers ran
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("i.htm"));
        QVERIFY(!form.chbShowReportAfterDwl->isChecked());
        QCOMPARE(form.pgControlConnection->currentWidget(), form.tbsRemoteConnection);
        QCOMPARE(form.edtPassword->text(), QStringLiteral("plain"));

        // A stored action 2 leaves every action unchecked.
        tree.write("Config/Fendra.ini", settings("Action=2\n"));
        TfrmFendra second(tree.appDir());
        for (const QRadioButton* action : {second.optActionDownload, second.optActionUpload,
                                          second.optActionDownload_WEB})
            QVERIFY(!action->isChecked());
        // A failure ends the reading: without a product the action handler raises,
        // and the port stays the box's first.
        tree.write("Config/Fendra.ini", settings("ProductType=7\nCOMnum=COM4\n"));
        TfrmFendra third(tree.appDir());
        QCOMPARE(third.cmbProductType->currentIndex(), -1);
        QCOMPARE(third.cmbSelectComPort->currentText(), QStringLiteral("COM3"));
        // A failed reading is reported as false, while a missing file counts as success and brings
        // back the defaults. That is why the port moves from COM3, left by the broken load, to
        // COM1.
        QVERIFY(!third.loadIniFile(tree.at("Config/Fendra.ini")));
        QVERIFY(third.loadIniFile(tree.at("Config/missing.ini")));
        QCOMPARE(third.cmbProductType->currentText(), QStringLiteral("A"));
        QCOMPARE(third.cmbSelectComPort->currentText(), QStringLiteral("COM1"));
    }

    void packedPlainAndDamagedFiles_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("port");
        QTest::newRow("packed") << "packed" << "COM4";
        QTest::newRow("plain") << "plain" << "COM4";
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
        // Flipping bits with a value other than zero is certain to change the byte, so the damage
        // is real whatever the packed data ends with.
        if (form == "damaged") bytes.back() ^= 0x55;
        const std::string file = form == "plain" ? text : std::string(bytes.begin(), bytes.end());
        tree.write("Config/Fendra.ini", file);

        RecordedBoxes boxes;
        TfrmFendra window(tree.appDir());
        // A damaged file counts as no settings at all: the port is the default COM1, not a partly
        // read COM4.
        QCOMPARE(window.cmbSelectComPort->currentText(), port);
        QVERIFY(window.saveIniFile(tree.at("Config/Fendra.ini")));
        QVERIFY(isPacked(tree.path("Config/Fendra.ini")));
        QCOMPARE(stored(tree.path("Config/Fendra.ini"), "COMnum"), port);
    }

    void otherSectionsAndKeysSurviveEverySave() {
        AppTree tree;
        writeCatalogue(tree);
        // The section name is in lower case on purpose. The save must find it as SETTINGS and add
        // to it, not start a second section.
        tree.write("Config/Fendra.ini",
                   "[Other]\nkept=1\n[settings]\nExtra=also kept\nCOMnum=COM4\n");
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        const fs::path file = tree.path("Config/Fendra.ini");
        form.cmbSelectComPort->setCurrentIndex(0);
        QVERIFY(form.saveIniFile(file.string()));
        QVERIFY(isPacked(file));
        form.setChecked(form.optActionUpload, true);
        QVERIFY(form.saveIniFile(file.string())); // the second save reads the packed file
        const platform::IniDocument ini = storedSettings(file);
        QCOMPARE(ini.value("Other", "kept"), std::optional<std::string>("1"));
        QCOMPARE(ini.value("SETTINGS", "Extra"), std::optional<std::string>("also kept"));
        QCOMPARE(ini.value("SETTINGS", "COMnum"), std::optional<std::string>("COM3"));
        // The order check below shows that COMnum keeps its place although its value changed from
        // COM4 to COM3; only keys the file lacked are appended.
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
        TfrmFendra form(tree.appDir());
        ::chmod(tree.path("Config").c_str(), 0755);
        // The folder is writable again before the first check, because a failing check leaves the
        // function at once and the tree could then not be removed.
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM4"));
        // Nothing but the two files: the text is read in memory.
        QCOMPARE(std::distance(fs::directory_iterator(tree.path("Config")), {}), 2);

        // The parent folder does not exist, and the save must raise without creating it.
        const fs::path nowhere = tree.path("Missing/Fendra.ini");
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError, form.saveIniFile(nowhere.string()));
        QVERIFY(!fs::exists(tree.path("Missing")));
    }

    // File modes must count: as root the save runs as another user.
    void aReadOnlySettingsFileStaysAndTheSaveIsRefusedWithTheReason() {
        if (const std::string why = testing_support::whyModesCannotCount(); !why.empty())
            QSKIP(why.c_str());
        AppTree tree;
        writeCatalogue(tree);
        const fs::path file = tree.path("Config/Fendra.ini");
        tree.write("Config/Fendra.ini", settings("COMnum=COM4\n"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        // Makes the window differ from the file, so a save that did go through would show as COM3.
        form.cmbSelectComPort->setCurrentIndex(0);
        testing_support::shareWithOtherUser(tree.dir.path());
        ::chmod(file.c_str(), 0444);

        // The exception is turned into text inside the call, and "saved" stands for a save that
        // wrongly succeeded. An empty result means only that the user could not be switched, so
        // the test is skipped, not failed.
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
                 q("Cannot create file " + tree.at("Config/Fendra.ini") + ": Permission denied"));
        // Renaming a new file over the old one needs rights on the folder only and would get past
        // mode 0444. Text, mode and the number of files are therefore all compared.
        QCOMPARE(fileText(file), settings("COMnum=COM4\n"));
        QCOMPARE(fs::status(file).permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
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
            // Holds only while no earlier test has sealed a password. Qt runs the tests in the
            // order they are declared, so keep those that create a key below this one.
            QVERIFY(!fs::exists(config.keyFile()));
            form.edtPassword->setText(QStringLiteral("s3cret"));
            QVERIFY(form.saveIniFile(file.string()));
        }
        const QString sealed = stored(file, "Password");
        QVERIFY(sealed.startsWith("sealed1:"));
        // Guards the next check, since a search in an empty text would find no password either.
        QVERIFY(!settingsText(file).empty());
        QVERIFY(settingsText(file).find("s3cret") == std::string::npos);
        {
            // A new window has nothing but the file to take the password from, so this proves the
            // sealed value can be opened again.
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
        QTest::newRow("another key") << "";
        QTest::newRow("damaged") << "sealed1:AAAA";
    }

    void aPasswordThatCannotBeOpenedIsKeptAsItWas() {
        QFETCH(QString, value);
        AppTree tree;
        writeCatalogue(tree);
        std::string sealed = value.toStdString();
        // A value sealed with a lost key depends on the key of this run, so it is made here and
        // cannot stand in the table.
        if (sealed.empty()) {
            // Sealed with a key that is gone: the user's key is another one now.
            sealed = platform::protectForUser("old");
            fs::remove(config.keyFile());
            // Called only for its side effect. Without it there would be no key at all, which is a
            // different case from a key that does not fit.
            platform::protectForUser("makes a new key");
        }
        tree.write("Config/Fendra.ini", settings("Password=" + sealed + "\n"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.edtPassword->text(), QString());
        const fs::path file = tree.path("Config/Fendra.ini");
        QVERIFY(form.saveIniFile(file.string()));
        // The field is empty, yet the save writes the old sealed text back unchanged, so the
        // password is not lost if its key returns.
        QCOMPARE(stored(file, "Password"), QString::fromStdString(sealed));

        // A newly typed password ends that protection and replaces the kept text.
        form.edtPassword->setText(QStringLiteral("new"));
        QVERIFY(form.saveIniFile(file.string()));
        QCOMPARE(platform::unprotectForUser(stored(file, "Password").toStdString()),
                 std::optional<std::string>("new"));
    }
};

// Supplies main with the application object that widgets need. The include after it brings in the
// generated code for Q_OBJECT, needed because the class is declared in a source file.
QTEST_MAIN(SettingsFile)
#include "SettingsFileTest.moc"
