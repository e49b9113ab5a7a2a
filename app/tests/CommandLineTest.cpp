// The command line in this process: which run the arguments make, and how a
// command-line run ends, on an engine the test ends.
#include "app/window/tests/OperationFixture.h"

#include "app/ProgramArguments.h"
#include "app/QtText.h"
#include "app/Startup.h"
#include "app/TColor.h"
#include "app/window/Controls.h"
#include "app/window/wndCustomMessage.h"
#include "app/window/wndFendraTexts.h"

#include "ctrlOrb/DwlTypes.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/stat.h>

using namespace window_testing;
using KELMO::CTRLORB::DwlOp;
using KELMO::CTRLORB::DwlState;
using platform::MessageKind;

namespace {

// Fills the tree of one window: three products and the files the command lines name. TK-100 has
// mode 0 and TK-300E mode 2. app.pxde holds the pages that go with app.pxdb, app.txt has an
// extension the program refuses, and empty.bin has no content.
void writeProducts(const AppTree& tree) {
    // The kernel of "Lost" is left out of the tree on purpose: a line with that product is
    // accepted and fails later, when the kernel is read.
    tree.catalogue(product("TK-100", 0, "", "<Kernel>..\\Kernel\\k0.bin</Kernel>") +
                   product("TK-300E", 2, "<ETHERNET>1</ETHERNET>") +
                   product("Lost", 0, "", "<Kernel>..\\Kernel\\missing.bin</Kernel>"));
    tree.write("Kernel/k0.bin", "K0");
    tree.write("files/app.pxdb", "APP");
    tree.write("files/app.pxde", "PAGES");
    tree.write("files/alone.bin", "ALONE");
    tree.write("files/empty.bin", "");
    tree.write("files/app.txt", "x");
    tree.write("site/index.htm", "<html/>");
}

using Window = WindowOn<writeProducts>;

// Leaves out Config/hwconfig.xml, so reading the catalogue fails. The application file is there,
// so nothing else in the line can be the reason for the refusal.
void withoutCatalogue(const AppTree& tree) {
    tree.write("files/app.pxdb", "APP");
}

// The program's arguments for one test, the program's name first.
class Arguments {
public:
    // The arguments are state of the whole process, so one object stands for one command line and
    // its destructor clears them for the next test. The program's name takes the first place, as
    // in a real argument list, and does not count as an argument.
    explicit Arguments(const QStringList& arguments) {
        std::vector<KELMO::Str> all{"Fendra6Rls"};
        for (const QString& argument : arguments)
            all.push_back(fromQText(argument));
        setProgramArguments(std::move(all));
    }
    ~Arguments() { setProgramArguments({}); }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

private:
    static KELMO::Str fromQText(const QString& text) { return text.toStdString(); }
};

// "@x" in an argument stands for the tree's path of x.
QStringList inTree(const AppTree& tree, QStringList arguments) {
    // The list is taken by value, so the caller's own list keeps its "@" and can be passed here
    // again, as argumentsMakeTheRun does. "@files/app.pxdb" loses its first character and becomes
    // the path of files/app.pxdb in this window's tree.
    for (QString& argument : arguments)
        if (argument.startsWith('@')) argument = q(tree.at(argument.mid(1).toStdString()));
    return arguments;
}

// isHidden tells whether the group itself was hidden, whatever its parent's state. isVisible would
// be false as well for a form that is off the screen and would make each hidden run look compact.
bool compact(const TfrmFendra& form) {
    return form.grpSelectProduct->isHidden();
}

// The start as the program makes it: the form is on the screen first.
bool startShown(TfrmFendra& form) {
    // Because the form is shown first, a form that is not visible afterwards was hidden by the run
    // itself.
    form.show();
    return startCommandLine(form);
}

// A command-line run started on the window with a recorded engine.
struct StartedRun {
    // The constructor is a template because the window without a catalogue is of another type than
    // Window.
    template <typename AnyWindow>
    StartedRun(AnyWindow& window, const QStringList& arguments)
        : arguments(inTree(window.tree, arguments)), commandLine(startShown(window.form)) {}
    // The order of these members is the order of the start: the arguments are set, then the engine
    // is put in place, and only then does the initializer of commandLine start the run. With
    // commandLine higher up the run would begin without them.
    Arguments arguments;
    FakeEngine engine;
    bool commandLine;
};

} // namespace

// Runs the window's start with one command line after another and checks which operation reaches
// the recorded engine, what the window shows, and what is left in bin/progRep.txt. Each test
// builds its own Window with its own tree, while the members below are shared by the whole run.
// Tests that need an outcome let FakeEngine::end supply it and then wait in the event loop for the
// form to close.
class CommandLine : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    // COM1 and COM7 are the listed ports, so COM42 in the rows below stands for one that is not
    // there.
    ListedPorts ports{{{"/dev/ttyS0", "COM1"}, {"/dev/ttyS6", "COM7"}}};

private slots:
    // Runs before the first test and before the data functions, which build expected messages from
    // these texts. They thus hold the ids even when a single test is run by name.
    void initTestCase() {
        Window window; // the window's texts become their ids
    }

    void argumentsMakeTheRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("op");        // the operation started; -1 for an interactive run
        QTest::addColumn<QString>("port");  // the engine's port, "" when it plays no part
        QTest::addColumn<QString>("shown"); // "hidden", "full", "-v", "-vm" or "-prod"
        using L = QStringList;
        // "7" becomes "COM7", which is listed. With four arguments the run starts and the window
        // is hidden.
        QTest::newRow("a bare number gets COM")
            << L{"TK-100", "7", "@files/app.pxdb", "-d"} << 0 << "COM7"
            << "hidden";
        // The port column is empty where the test does not compare the port, as for a web
        // download.
        QTest::newRow("product in any case, switch in capitals")
            << L{"tk-300e", "COM1", "@site", "-DW"} << 3 << ""
            << "hidden";
        // The switch for the action may be in capitals, the one for the display may not: "-V" is
        // not taken as "-v". The run starts all the same, but with the full window.
        QTest::newRow("-V is no display switch")
            << L{"TK-100", "COM1", "@files/app.pxdb", "-d", "-V"} << 0 << "COM1"
            << "full";
        QTest::newRow("-v") << L{"TK-100", "COM1", "@files/app.pxdb", "-d", "-v"} << 0 << "COM1"
                            << "-v";
        QTest::newRow("-vm") << L{"TK-100", "com7", "@files/alone.bin", "-d", "-vm"} << 0 << "COM7"
                             << "-vm";
        QTest::newRow("-prod") << L{"TK-100", "COM1", "@files/app.pxdb", "-d", "-prod"} << 0
                               << "COM1"
                               << "-prod";
        // The display switch counts as the last of exactly five arguments. With a sixth behind it
        // "-prod" has no effect, and the window is hidden as with four.
        QTest::newRow("six arguments")
            << L{"TK-100", "COM1", "@files/app.pxdb", "-d", "-prod", "x"} << 0 << "COM1"
            << "hidden";
        QTest::newRow("upload into an existing file")
            << L{"TK-100", "COM1", "@files/app.pxdb", "-u"} << 1 << "COM1"
            << "hidden";
        QTest::newRow("pages") << L{"TK-100", "COM1", "@files/app.pxdb", "-de"} << 2 << "COM1"
                               << "hidden";
        QTest::newRow("any other switch downloads")
            << L{"TK-100", "COM1", "@files/app.pxdb", "-x"} << 0 << "COM1"
            << "hidden";
        // The same unlisted port stops TK-100 further down. For the mode 2 product it does not
        // matter and the download starts.
        QTest::newRow("mode 2 with an unlisted port")
            << L{"TK-300E", "COM42", "@files/app.pxdb", "-d"} << 0 << ""
            << "hidden";
        // From here on the lines are refused: no engine is started, and the full window opens for
        // the user.
        QTest::newRow("unknown product") << L{"TK-999", "COM1", "@files/app.pxdb", "-d"} << -1 << ""
                                         << "full";
        QTest::newRow("unlisted port") << L{"TK-100", "COM42", "@files/app.pxdb", "-d"} << -1 << ""
                                       << "full";
        QTest::newRow("wrong extension") << L{"TK-100", "COM1", "@files/app.txt", "-d"} << -1 << ""
                                         << "full";
        QTest::newRow("missing file") << L{"TK-100", "COM1", "@files/none.pxdb", "-d"} << -1 << ""
                                      << "full";
        QTest::newRow("missing web folder") << L{"TK-300E", "COM1", "@nowhere", "-dw"} << -1 << ""
                                            << "full";
        QTest::newRow("three arguments") << L{"TK-100", "COM1", "@files/app.pxdb"} << -1 << ""
                                         << "full";
    }

    void argumentsMakeTheRun() {
        QFETCH(QStringList, arguments);
        QFETCH(int, op);
        QFETCH(QString, port);
        QFETCH(QString, shown);
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeDialogs& dialogs = fakeDialogs(form);

        const StartedRun run(window, arguments);

        QCOMPARE(run.commandLine, op >= 0);
        QCOMPARE(form.cmdLineMode, op >= 0);
        // An accepted line starts exactly one operation, a refused one none. The size is checked
        // first, since started[0] would not exist otherwise.
        QCOMPARE(run.engine.started.size(), size_t(op >= 0 ? 1 : 0));
        if (op >= 0) {
            QCOMPARE(run.engine.started[0].op, op);
            if (!port.isEmpty()) QCOMPARE(q(run.engine.started[0].port), port);
            // The command line's file or folder; nobody is asked about replacing a file.
            const KELMO::Str path = fromQ(inTree(tree, arguments)[2]);
            // A web download carries the folder's path as the bytes of the program image; the
            // other operations have it in the parameter prgPath.
            if (op == DwlOp::DownloadWeb)
                QCOMPARE(run.engine.started[0].programImage, bVect(path.begin(), path.end()));
            else
                QCOMPARE(q(run.engine.started[0].params.at("prgPath")), q(path));
        }
        QVERIFY(dialogs.questions.empty());
        QVERIFY(boxes.boxes.empty());
        // "hidden" is a form off the screen and "full" a visible one in its usual layout. The
        // three real switches make it compact and verbose; "-vm" adds the result window, and
        // "-prod" sets production and hides the download button.
        QCOMPARE(form.isVisible(), shown != "hidden");
        QCOMPARE(compact(form), shown.startsWith('-'));
        QCOMPARE(form.verbose, shown.startsWith('-'));
        QCOMPARE(form.showResultWindow, shown == "-vm");
        QCOMPARE(form.production, shown == "-prod");
        QCOMPARE(form.bitBtnDownload->isHidden(), shown == "-prod");
    }

    void actionSwitchChecksItsButtonAndTheWebFolderIsTaken() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        // The other web choice is set beforehand, so the check of rbDownloadAll_WEB below passes
        // only if the parsing changes it.
        form.setChecked(form.rbDownloadSingle_WEB, true);
        const Arguments arguments(inTree(tree, {"TK-300E", "COM1", "@site", "-DW"}));
        // Called directly, so the line is read into the controls with no engine in place.
        QVERIFY(form.parseCommandLine());
        QVERIFY(form.optActionDownload_WEB->isChecked());
        QVERIFY(form.rbDownloadAll_WEB->isChecked());
        QCOMPARE(form.edtWebSiteDir->text(), q(tree.at("site")));
        QCOMPARE(form.cmbProductType->currentText(), QStringLiteral("TK-300E"));
    }

    void aSingleArgumentPreselectsItsFile() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        // The path is wrapped in quotes, and the text field below must hold it without them.
        const Arguments arguments({"\"" + q(tree.at("files/alone.bin")) + "\""});
        QVERIFY(!startCommandLine(form));
        QVERIFY(!form.chkUseExistingFile->isChecked());
        QCOMPARE(form.edtBinaryFile->text(), q(tree.at("files/alone.bin")));
        QVERIFY(boxes.boxes.empty());

        // The newer object replaces the arguments of the first, which is still alive. Their
        // destructors do no more than clear the list, so the order in which they end does not
        // matter.
        const Arguments other({q(tree.at("files/app.txt"))});
        // A file of an unknown format is reported in a box, but the result is the same as for a
        // good one: one argument never makes a command-line run here.
        QVERIFY(!startCommandLine(form));
        QCOMPARE(texts(boxes, MessageKind::Error),
                 std::vector<QString>{q(STR_MSG_UNKNOWN_FORMAT_FILE + "!")});
    }

    void aCommandLineRunMakesItsOwnChoices() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        FakeDialogs& dialogs = fakeDialogs(form);
        // Both boxes are ticked first, so the "0" values below show that the run overrides them
        // and does not take over what the window had.
        form.setChecked(form.chkFullDownload, true);
        form.setChecked(form.chkCheckFlashAfterDownload, true);
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-u", "-prod"});
        QCOMPARE(run.engine.started.size(), size_t{1});
        const KELMO::CTRLORB::DwlParams& params = run.engine.started[0].params;
        QCOMPARE(q(params.at("CheckHwCompatibility")), QStringLiteral("0"));
        QCOMPARE(q(params.at("FullDownload")), QStringLiteral("0"));
        QCOMPARE(q(params.at("ExecFlashCheck")), QStringLiteral("0"));
        // The operation stays the upload; the download button is what the settings keep.
        QCOMPARE(run.engine.started[0].op, int{DwlOp::Upload});
        QVERIFY(form.optActionDownload->isChecked());
        const platform::IniDocument saved = storedSettings(tree.path("Config/Fendra.ini"));
        // The engine was started with operation 1, the upload, and yet the stored action is 0.
        QCOMPARE(saved.readString("SETTINGS", "Action", ""), std::string("0"));
        QCOMPARE(saved.readString("SETTINGS", "FullDownload", ""), std::string("0"));
        QVERIFY(dialogs.questions.empty());
    }

    void outcomeComesFromTheEnginesFlag_data() {
        // The flag and the text are set against each other in these rows: "Flash OK" and "Aborted
        // OK" must give ERROR, and a text without OK gives OK when the flag is true.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("word");
        QTest::newRow("download") << int{DwlState::Finished} << true
                                  << "Download OK! \nElapsed Time: 0 min and 5 sec!"
                                  << "OK";
        QTest::newRow("Flash OK is a refused file")
            << int{DwlState::Finished} << false << "Flash OK"
            << "ERROR";
        QTest::newRow("pages on a mode 0 product")
            << int{DwlState::Finished} << true << "\nElapsed Time: 0 min and 3 sec!"
            << "OK";
        QTest::newRow("web operation of a mode 0 product")
            << int{DwlState::Finished} << false << "\nElapsed Time: 0 min and 3 sec!"
            << "ERROR";
        QTest::newRow("failed") << int{DwlState::Failed} << false << "No boot ROM"
                                << "ERROR";
        QTest::newRow("aborted") << int{DwlState::Aborted} << false << "Aborted OK"
                                 << "ERROR";
    }

    void outcomeComesFromTheEnginesFlag() {
        QFETCH(int, state);
        QFETCH(bool, succeeded);
        QFETCH(QString, result);
        QFETCH(QString, word);
        Window window;
        auto& [tree, status, boxes, form] = window;
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-d", "-prod"});
        QVERIFY(form.isVisible());
        FakeEngine::end(state, fromQ(result), 1000, succeeded);
        // The window notices the end of the engine's work from the event loop, so the test has to
        // let the loop run before it looks at the report.
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        // The report is the word and the result, each ended by CR LF. A line break inside the
        // result stays a single LF, as in "OK", CR LF, "Download OK! ", LF, "Elapsed Time: 0 min
        // and 5 sec!", CR LF.
        QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))),
                 word + "\r\n" + result + "\r\n");
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!form.timer->isActive());
    }

    void refusalsBeforeTheEngineEndTheRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // "@x" stands for the tree's path of x
        // The line itself is valid, as the product is in the catalogue. The failure comes when the
        // kernel file is opened, and the message ends with the system's reason.
        QTest::newRow("unreadable kernel")
            << QStringList{"Lost", "COM1", "@files/app.pxdb", "-d", "-prod"}
            << q(STR_MSG_CANNOT_READ_KERNEL + "!\n@Kernel/missing.bin: No such file or directory");
        QTest::newRow("web site too large")
            << QStringList{"TK-300E", "COM1", "@big", "-dw", "-prod"}
            << q(KELMO::STR_MSG_FOLDER_TOOBIG);
        QTest::newRow("empty application")
            << QStringList{"TK-100", "COM1", "@files/empty.bin", "-d", "-prod"}
            << "The application file is empty: @files/empty.bin";
    }

    void refusalsBeforeTheEngineEndTheRun() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Window window;
        auto& [tree, status, boxes, form] = window;
        // Replaces the "@" wherever it stands in the message, since the tree's path is known only
        // once the window exists.
        message.replace("@", q(tree.at("")));
        // One byte more than 2 * 1024 * 1024 = 2097152, in a single page. The folder is written
        // for each row, though one row alone names it.
        tree.write("big/page.htm", std::string(2097153, 'x'));
        const StartedRun run(window, arguments);
        // The line was accepted as a run, so the refusal must end it with a report and not fall
        // back to the interactive window.
        QVERIFY(run.commandLine);
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        QVERIFY(run.engine.started.empty());
        QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))),
                 "ERROR\r\n" + message + "\r\n");
        // The program has no presenter then: the box goes to the trace log.
        QCOMPARE(boxes.boxes.size(), size_t{1});
        QCOMPARE(boxes.boxes[0].text, message);
    }

    // An exception outside the standard family (settings that cannot be saved,
    // or read: never replaced then) ends the run with the not-managed text and
    // the platform's reason below it.
    void aFailedSettingsSaveEndsTheRunWithItsReason_data() {
        QTest::addColumn<QString>("settings"); // "-" for no Config folder
        QTest::addColumn<QString>("reason");   // "@x" stands for the tree's path of x
        // The reason stops after the colon because the system's own text follows, which is why the
        // test compares with startsWith.
        QTest::newRow("no Config folder") << "-" << "Cannot create file @Config/Fendra.ini: ";
        QTest::newRow("a FIFO as the settings")
            << "FIFO" << "Cannot read file @Config/Fendra.ini: a FIFO, not a regular file";
        QTest::newRow("a link to /dev/zero as the settings")
            << "/dev/zero" << "Cannot read file @Config/Fendra.ini: a device, not a regular file";
    }

    void aFailedSettingsSaveEndsTheRunWithItsReason() {
        QFETCH(QString, settings);
        QFETCH(QString, reason);
        Window window;
        auto& [tree, status, boxes, form] = window;
        reason.replace("@", q(tree.at("")));
        // After the catalogue and the settings were read.
        const fs::path file = tree.path("Config/Fendra.ini");
        if (settings == "-") fs::remove_all(tree.path("Config"));
        // The path must be free, or mkfifo fails and so does the test. A plain open for reading
        // would wait on a FIFO until somebody writes to it, so a run that did this would hang here
        // instead of ending.
        if (settings == "FIFO") QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
        // /dev/zero never comes to an end, so reading it whole as settings would not finish
        // either. The link itself is created here and must survive the run.
        if (settings.startsWith('/')) fs::create_symlink(settings.toStdString(), file);
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-d", "-prod"});
        QVERIFY(run.commandLine);
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        QVERIFY(run.engine.started.empty());
        const QStringList report =
            QString::fromStdString(fileText(tree.path("bin/progRep.txt"))).split("\r\n");
        // Splitting at CR LF gives "ERROR", the message and the empty piece behind the last CR LF,
        // hence 3.
        QCOMPARE(report.size(), 3); // two lines, each ended by CR LF
        QCOMPARE(report[0], QStringLiteral("ERROR"));
        // The message holds a LF of its own: the part before it is the id of the not-managed text,
        // the rest is the platform's reason.
        QCOMPARE(report[1].section('\n', 0, 0), QStringLiteral("STR_MSG_EXCEPTION_NOT_MANAGED"));
        QVERIFY2(report[1].section('\n', 1).startsWith(reason), qPrintable(report[1]));
        QCOMPARE(texts(boxes, MessageKind::InfoBox), std::vector<QString>{report[1]});
        // The failed save must not have put a regular file in the place of the FIFO or the link.
        // is_symlink looks at the link itself and not at its target.
        if (settings == "FIFO") QVERIFY(fs::is_fifo(file));
        if (settings.startsWith('/')) QVERIFY(fs::is_symlink(file));
    }

    // A production line whose catalogue could not be read ends with that reason
    // (not "Unknown product"); any other line starts the window as before.
    void aCatalogueThatCannotBeReadEndsAProductionLine_data() {
        QTest::addColumn<QString>("display"); // the fifth argument, "" for none
        QTest::newRow("-prod") << "-prod";
        QTest::newRow("four arguments") << "";
    }

    void aCatalogueThatCannotBeReadEndsAProductionLine() {
        QFETCH(QString, display);
        WindowOn<withoutCatalogue> window;
        auto& [tree, status, boxes, form] = window;
        QStringList arguments{"TK-100", "COM1", "@files/app.pxdb", "-d"};
        // Without this the line has four arguments, which start a hidden run when the catalogue
        // can be read.
        if (!display.isEmpty()) arguments << display;
        const StartedRun run(window, arguments);
        QVERIFY(run.engine.started.empty());
        const QString failure = "Error reading configuration file: " + q(tree.at("Config/hwconfig.xml")) +
                                ": No such file or directory";
        // The reason is kept in the form in both cases; only the production line turns it into a
        // report.
        QCOMPARE(q(form.catalogueFailure), failure);
        // Four arguments without a catalogue give the interactive start: no run and no report
        // file.
        if (display.isEmpty()) {
            QVERIFY(!run.commandLine);
            QVERIFY(!fs::exists(tree.path("bin/progRep.txt")));
            return;
        }
        QVERIFY(run.commandLine);
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))),
                 "ERROR\r\n" + failure + "\r\n");
    }

    // Nobody is at a production line's window: a refused line ends with its
    // report; the same line without "-prod" opens the window.
    void refusedLines_data() {
        QTest::addColumn<QStringList>("arguments"); // without the display switch
        QTest::addColumn<QString>("message");
        using L = QStringList;
        // One message serves three rows: a missing path, a folder and a FIFO are all no existing
        // file to the download.
        const QString missingFile = q(KELMO::STR_MSG_FILE_NOT_FOUND + "!\n" + STR_MSG_SELECT_AN_EXISTING_FILE + ".");
        // The product is named as it was typed, in small letters, though it is looked up in any
        // case.
        QTest::newRow("unknown product") << L{"tk-999", "COM1", "@files/app.pxdb", "-d"} << "Unknown product: tk-999";
        // The bare number gets its "COM" before the lookup, so the message says COM42.
        QTest::newRow("unlisted port") << L{"TK-100", "42", "@files/app.pxdb", "-d"} << "COM port not listed: COM42";
        QTest::newRow("missing file") << L{"TK-100", "COM1", "@files/none.pxdb", "-d"} << missingFile;
        QTest::newRow("a folder as the file") << L{"TK-100", "COM1", "@files", "-d"} << missingFile;
        QTest::newRow("a FIFO as the file") << L{"TK-100", "COM1", "@fifo.pxdb", "-d"} << missingFile;
        // An upload's file that is there is named with the reason it cannot be written.
        QTest::newRow("a FIFO as the upload's file")
            << L{"TK-100", "COM1", "@fifo.pxdb", "-u"} << "STR_MSG_UPLOADING_ERROR: @fifo.pxdb: a FIFO, not a regular file";
        QTest::newRow("wrong extension")
            << L{"TK-100", "COM1", "@files/app.txt", "-d"}
            << q(STR_MSG_FILE_EXTENSION_NOT_COMPATIBLE + "!\n" + STR_MSG_USE_ONLY_BIN_PXDB_FILE + ".");
        QTest::newRow("missing web folder")
            << L{"TK-300E", "COM1", "@nowhere", "-dw"} << q(KELMO::STR_MSG_SELECTED_FOLDER_NOT_EXISTS);
    }

    void refusedLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Each line is tried as a production line and then with "-v". The second pass shows that
        // the same refusal is silent there and leaves the window to the user.
        for (const bool prod : {true, false}) {
            Window window;
            auto& [tree, status, boxes, form] = window;
            // Each pass has a new window with a new tree, so the FIFO is made again. It is made
            // for all rows, though two of them name it.
            QVERIFY(::mkfifo(tree.path("fifo.pxdb").c_str(), 0600) == 0);
            // Works on a copy, because replace changes the string in place and the second pass
            // needs the "@" again for its own tree.
            const QString expected = QString(message).replace("@", q(tree.at("")));
            const StartedRun run(window, arguments + (prod ? QStringList{"-prod"} : QStringList{"-v"}));
            QCOMPARE(run.commandLine, prod);
            QVERIFY(run.engine.started.empty());
            QVERIFY(boxes.boxes.empty());
            if (prod) {
                QCOMPARE(q(form.commandLineRefusal), expected);
                // There is no wait here: a line refused while it is read has ended, report
                // included, by the time startCommandLine returns.
                QVERIFY(!form.isVisible());
                QCOMPARE(QString::fromStdString(fileText(tree.path("bin/progRep.txt"))),
                         "ERROR\r\n" + expected + "\r\n");
                // The log writes the line breaks inside a message as CR LF, while the report above
                // keeps them as LF.
                QVERIFY(log.text().find(fromQ(expected).replaceAll("\n", "\r\n")) != std::string::npos);
            } else {
                // The interactive window, in its full layout.
                QVERIFY(form.isVisible());
                // The "-v" of a refused line has no effect on the layout.
                QVERIFY(!compact(form));
                QVERIFY(!form.cmdLineMode);
                QVERIFY(!fs::exists(tree.path("bin/progRep.txt")));
            }
        }
    }

    void unreadablePagesWarnAndTheApplicationGoes() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        // The pages file lies beside the application under the same name. It is removed after the
        // window was built and before the run looks for it.
        fs::remove(tree.path("files/app.pxde"));
        const StartedRun run(window, {"TK-300E", "COM1", "@files/app.pxdb", "-d", "-prod"});
        QCOMPARE(texts(boxes, MessageKind::Warning),
                 std::vector<QString>{q(STR_MSG_CANT_READ_ZAVI + "!")});
        QCOMPARE(run.engine.started.size(), size_t{1});
        // The download starts without the pages: the kernel image is empty and the program image
        // holds the three bytes of app.pxdb.
        QVERIFY(run.engine.started[0].kernelImage.empty());
        QCOMPARE(run.engine.started[0].programImage, bVect({'A', 'P', 'P'}));
    }

    void resultWindowShowsTheOutcomeThenTheProgramCloses() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-d", "-vm"});
        QString word, result;
        QColor colour;
        // The hook is set before the engine ends, because the result window opens while waitInLoop
        // runs and is gone when it returns. The texts and the colour are copied inside the
        // callback for that reason. If another dialog opened, the cast would give null and the
        // comparisons below would fail on the empty strings.
        whenModalOpens([&](QWidget* modal) {
            if (auto* message = dynamic_cast<TfrmMessage*>(modal)) {
                word = message->lblMessage1->text();
                result = message->lblMessage2->text();
                colour = message->lblMessage1->palette().color(QPalette::WindowText);
            }
        });
        FakeEngine::end(DwlState::Finished, "Download OK! ", 1000, true);
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        QCOMPARE(word, QStringLiteral("OK"));
        QCOMPARE(result, QStringLiteral("Download OK! "));
        // A successful result is written in teal.
        QCOMPARE(colour, toQColor(clTeal));
        QVERIFY(!fs::exists(tree.path("bin/progRep.txt")));
    }

    void verboseRunKeepsTheWindowOpen() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-d", "-v"});
        FakeEngine::end(DwlState::Failed, "No boot ROM", 0);
        QVERIFY(waitInLoop([&] { return !form.timer->isActive(); }));
        // The stopped timer alone does not show that the window stays. The 50 ms let a close that
        // is still waiting in the event loop happen before the check.
        QTest::qWait(50);
        QVERIFY(form.isVisible());
        // The run has failed and the window can be used again, so the user can start the next
        // download by hand.
        QVERIFY(form.bitBtnDownload->isEnabled());
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!fs::exists(tree.path("bin/progRep.txt")));
    }

    void withoutADisplaySwitchTheProgramClosesSilently() {
        Window window;
        auto& [tree, status, boxes, form] = window;
        // "-V" counts as no display switch, so the full window is visible during the run. It
        // closes at the end with neither a box nor a report.
        const StartedRun run(window, {"TK-100", "COM1", "@files/app.pxdb", "-d", "-V"});
        QVERIFY(form.isVisible());
        FakeEngine::end(DwlState::Finished, "Download OK! ", 1000, true);
        QVERIFY(waitInLoop([&] { return !form.isVisible(); }));
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!fs::exists(tree.path("bin/progRep.txt")));
    }
};

// Creates the QApplication the windows need and runs the slots in the order they are declared,
// initTestCase first.
QTEST_MAIN(CommandLine)
#include "CommandLineTest.moc"
