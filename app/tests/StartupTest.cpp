/*
 * Checks what the window shows right after start: its texts, the product, port and file it opens
 * with, and how the user's settings shape it. A test stores its settings and prepares a folder,
 * calls prepareLanguage or readLanguageSetting where language matters, then constructs TfrmFendra
 * and reads its controls. The order counts, because the settings and texts have to be in place
 * before the window is built. The settings object is shared by the tests, so a value stored in it
 * is withdrawn again with std::nullopt.
 */
#include "app/window/tests/WindowFixture.h"

#include "app/Startup.h"
#include "app/window/Controls.h"
#include "app/window/wndFendraTexts.h"

#include "foundation/Language.h"
#include "platform/tests/ChildProcess.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace window_testing;

namespace {

// Tries the specific control types first and treats whatever is left as a page of
// pgControlConnection. For a widget that is no page, indexOf gives -1 and tabText an empty string,
// so the comparison fails rather than passing unnoticed.
QString captionOf(const TfrmFendra& form, QWidget* control) {
    if (auto* label = dynamic_cast<TLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
    return form.pgControlConnection->tabText(form.pgControlConnection->indexOf(control));
}

// Every text of the window's list as the window shows it: the English text, or the id.
void checkWindowTexts(const TfrmFendra& form, bool english) {
// The four macros give the entries of WindowTexts.def their meaning here: each entry becomes one
// comparison, with #id turning the identifier itself into the expected text. A failing QCOMPARE
// returns from this helper only, and the calling test goes on.
#define WINDOW_MESSAGE(id, englishText) QCOMPARE(q(id), QString(english ? englishText : #id));
// The before and after parts are fixed text around the translated one and are expected in both
// modes. The conditional needs its parentheses because + binds tighter than ?:.
#define WINDOW_CAPTION(control, before, id, englishText, after)                                    \
    QCOMPARE(captionOf(form, form.control),                                                        \
             QString(before) + (english ? englishText : #id) + after);
#define WINDOW_HINT(control, id, englishText)                                                      \
    QCOMPARE(form.control->toolTip(), QString(english ? englishText : #id));
#define WINDOW_COLUMN(control, column, id, englishText)                                            \
    QCOMPARE(form.control->headerItem()->text(column), QString(english ? englishText : #id));
#include "app/window/WindowTexts.def"
}

} // namespace

class Startup : public QObject {
    Q_OBJECT

    UserSettings settings;
    TemporaryLog log;

private slots:
    // Qt Test calls this after every test function and data row, failed ones included, so no
    // language database carries over into the next.
    void cleanup() { KELMO::deleteLanguageDB(); }

    void withoutTranslationsEveryTextIsItsId() {
        AppTree tree; // no Language folder beside the program's
        tree.catalogue(product("P", 0));
        prepareLanguage(tree.appDir());
        // The language code is Eng even though no English text was found; the ids show only in the
        // texts.
        QCOMPARE(q(KELMO::currentLanguage), QStringLiteral("Eng"));
        TfrmFendra form(tree.appDir());
        checkWindowTexts(form, false);
        QCOMPARE(form.lblElapsedTime->text(), QStringLiteral("STR_MSG_ELAPSED_TIME: --:--:--"));
        QCOMPARE(form.grpSelectProduct->title(), QStringLiteral(" STR_SELECT_PRODUCT "));
        QCOMPARE(q(KELMO::STR_MSG_DOWNLOAD_ABORTED), QStringLiteral("STR_MSG_DOWNLOAD_ABORTED"));
    }

    void withTheDemoDatabaseEveryTextIsEnglish_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "Eng";
        QTest::newRow("Italian, not translated yet") << "Ita";
    }

    void withTheDemoDatabaseEveryTextIsEnglish() {
        QFETCH(QString, language);
        settings.setLanguage(language);
        prepareLanguage(FENDRA_DEMO_APP_DIR);
        // Withdrawn before the first check, since a failing check leaves the function at once and
        // would skip it.
        settings.setLanguage(std::nullopt);
        QCOMPARE(q(KELMO::currentLanguage), language);
        // Has to exist before the window, so that a message box opened by the constructor is
        // recorded too.
        RecordedBoxes boxes;
        TfrmFendra form(FENDRA_DEMO_APP_DIR);
        QVERIFY(boxes.boxes.empty());
        checkWindowTexts(form, true);
        QCOMPARE(form.bitBtnClose->text(), QStringLiteral("Close"));
        QCOMPARE(q(KELMO::STR_MSG_DOWNLOAD_ABORTED), QStringLiteral("Download aborted"));
        QCOMPARE(q(KELMO::STR_MSG_FOLDER_TOOBIG),
                 QStringLiteral("The folder exceeds the maximum allowed size"));
        // The demo catalogue offers its enabled products, the first one selected.
        QCOMPARE(form.cmbProductType->count(), 3);
        QCOMPARE(form.cmbProductType->currentText(), QStringLiteral("TK-100"));
        QVERIFY(!form.imgPreview->pixmap().isNull());
        QVERIFY(form.lstExistingBinaryFile->topLevelItemCount() > 0);
    }

    // What the run command opens without arguments: the demo's mode 0 product on the
    // demo controller's port with a file chosen, ready for Download.
    void demoSettingsAreReadyForTheDemoController() {
        AppTree tree;
        // With a trailing slash the first parent_path() only drops the slash and the second goes
        // up: /b/app/ gives /b/app, then /b.
        const fs::path demoSet = fs::path(FENDRA_DEMO_APP_DIR).parent_path().parent_path();
        fs::create_directories(tree.path("Config"));
        fs::copy_file(demoSet / "Config" / "hwconfig.xml", tree.path("Config/hwconfig.xml"));
        fs::copy(demoSet / "Products", tree.path("Products"), fs::copy_options::recursive);
        // Runs the staging tool on this tree and gives its exit status. It is called twice: once
        // without a settings file and once with the user's own in place.
        const auto stage = [&tree] {
            return testing_support::ChildProcess(
                       {FENDRA_DEMO_SET_TOOL, "--settings", tree.dir.path().string()},
                       tree.dir.path())
                .finish();
        };
        QCOMPARE(stage(), 0);
        // COM1 is listed as well, so COM99 is not chosen merely for being the only port.
        const ListedPorts ports({{"/dev/pts/9", "COM99"}, {"/dev/ttyS0", "COM1"}});
        {
            // The inner scope destroys the window before the settings file is rewritten and
            // compared below.
            TfrmFendra form(tree.appDir());
            QCOMPARE(form.cmbProductType->currentText(), QStringLiteral("TK-100"));
            QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM99"));
            QVERIFY(form.optActionDownload->isChecked());
            QVERIFY(form.getSelectedFile().ends_with("tk100_app.pxdb"));
        }
        // The user's own settings are never replaced.
        tree.write("Config/Fendra.ini", "[SETTINGS]\r\nCOMnum=COM1\r\n");
        QCOMPARE(stage(), 0);
        QCOMPARE(fileText(tree.path("Config/Fendra.ini")),
                 std::string("[SETTINGS]\r\nCOMnum=COM1\r\n"));
    }

    void languageSettingAcceptsOnlyTheSevenCodes_data() {
        QTest::addColumn<QString>("stored"); // "-" for no value
        QTest::addColumn<QString>("language");
        QTest::newRow("none") << "-"
                              << "Eng";
        QTest::newRow("Ita") << "Ita"
                             << "Ita";
        QTest::newRow("Rus") << "Rus"
                             << "Rus";
        QTest::newRow("Por") << "Por"
                             << "Por";
        QTest::newRow("lower case") << "ita"
                                    << "Eng";
        QTest::newRow("unknown") << "Xyz"
                                 << "Eng";
        // A list is rejected as a whole; its valid first code is not picked out.
        QTest::newRow("a list") << "Ita,Ger"
                                << "Eng";
    }

    void languageSettingAcceptsOnlyTheSevenCodes() {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        settings.setLanguage(stored == "-" ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(q(readLanguageSetting()), language);
        settings.setLanguage(std::nullopt);
    }

    // The largest accepted value is 2^32 - 1. "-1" must not wrap round to that number, which would
    // give level 2, and "2x" must not count as 2, so the whole text has to be a number in range.
    void serviceLevelIsAWholeNumber_data() {
        QTest::addColumn<QString>("stored"); // "-" for no value
        QTest::addColumn<int>("level");      // 0, 1 or 2 for "2 and more"
        QTest::newRow("none") << "-" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("5") << "5" << 2;
        QTest::newRow("largest") << "4294967295" << 2;
        QTest::newRow("too large") << "4294967296" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("text") << "x" << 0;
        QTest::newRow("number and text") << "2x" << 0;
    }

    void serviceLevelIsAWholeNumber() {
        QFETCH(QString, stored);
        QFETCH(int, level);
        settings.setServiceLevel(stored == "-" ? std::nullopt : std::optional<QString>(stored));
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        QCOMPARE(form.isServiceLevel1(), level >= 1);
        QCOMPARE(form.isServiceLevel2(), level >= 2);
        // isHidden() tells whether the box itself was hidden; isVisible() would be false at every
        // level, as the window is never shown here.
        QCOMPARE(!form.chkSkipHwComp->isHidden(), level >= 2);
        QVERIFY(!form.chkSkipHwComp->isChecked());
        settings.setServiceLevel(std::nullopt);
        QVERIFY(!form.isServiceLevel1()); // read afresh on every call
    }

    // Only the user's own file counts: the organisation's file beside it and the
    // system's copies in the XDG_CONFIG_DIRS folders give no value.
    void onlyTheUsersOwnSettingsFileIsRead() {
        const testing_support::TempDir system;
        // XDG_CONFIG_HOME must be set at this point, because a path cannot be built from a null
        // pointer.
        const fs::path user = std::getenv("XDG_CONFIG_HOME");
        // Both values differ from the defaults expected below, so reading one of the other files
        // would show.
        const std::string values = "operation=2\n[Settings]\nLanguage=Ita\n";
        const std::vector<fs::path> others{system.path() / "TOLVEK/Fendra.ini", system.path() / "TOLVEK.ini",
                                           user / "TOLVEK.ini"};
        for (const fs::path& file : others) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << values;
        }
        ::setenv("XDG_CONFIG_DIRS", system.path().c_str(), 1);
        AppTree tree;
        tree.catalogue(product("P", 0));
        // Results are only collected here and checked after the environment and files are
        // restored, so a failed check cannot leave them behind for later tests.
        const KELMO::Str language = readLanguageSetting();
        // Starts as true so that the final check passes only if the window really answered false.
        bool level = true;
        {
            TfrmFendra form(tree.appDir());
            level = form.isServiceLevel1();
        }
        // The counter-check: with the other files still in place, the user's own value is found,
        // so the Eng above does not come from reading nothing at all.
        settings.setLanguage(QStringLiteral("Ger"));
        const KELMO::Str own = readLanguageSetting();
        settings.setLanguage(std::nullopt);
        ::unsetenv("XDG_CONFIG_DIRS");
        fs::remove(user / "TOLVEK.ini");

        QCOMPARE(q(language), QStringLiteral("Eng"));
        QVERIFY(!level);
        QCOMPARE(q(own), QStringLiteral("Ger"));
    }
};

// QTEST_MAIN sets up the QApplication that the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(Startup)
#include "StartupTest.moc"
