/*
 * Presses the main window's start buttons and checks everything up to the hand-over to the engine:
 * refusals, parameters and images, the state of the window and the pulse on a changed port. The
 * tests open a window on the tree of writeProducts and put a FakeEngine in the factory, which
 * records a start without touching a port. They choose the product first and the action second,
 * then call the click handler directly, so recorded starts and boxes can be read as soon as it
 * returns. Where a run has to end, the test writes the engine's status itself and calls the timer
 * handler by hand.
 */
#include "OperationFixture.h"

#include "app/window/Controls.h"
#include "app/window/wndFendraTexts.h"

#include "ctrlOrb/DwlTypes.h"
#include "platform/Clock.h"
#include "sim/Controller.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>

using namespace window_testing;
using KELMO::CTRLORB::DwlOp;
using KELMO::CTRLORB::DwlParams;
using platform::MessageKind;

namespace {

// Shared by M0 and Gap, so those two differ only in their blocks and family. Hexadecimal values
// reach the engine in decimal: 0x2000 as 8192 and 0x080000 as 524288. The kernel path uses
// backslashes, and k0.bin must be found all the same.
const std::string mode0Processor =
    "<InitRam>0x2000</InitRam><UseEraseChip>1</UseEraseChip>"
    "<EraseChipTimeout>20000</EraseChipTimeout><BIROMRate>9600</BIROMRate>"
    "<KernelRate>115200</KernelRate><FlashBaseAddr>0x080000</FlashBaseAddr>"
    "<Kernel>..\\Kernel\\k0.bin</Kernel>";

// The second Id decides the case: 1 continues the numbering from 0, while 2 leaves a gap that has
// to be refused. For M0 the second block arrives as From1=16384 and Length1=2048.
std::string blocks(int secondId) {
    return "<Blocks><Block><Id>0</Id><From>0</From><Length>0x1000</Length></Block>"
           "<Block><Id>" +
           std::to_string(secondId) +
           "</Id><From>0x4000</From><Length>0x800</Length></Block></Blocks>";
}

// Products of every download mode, with their kernels and application files.
void writeProducts(const AppTree& tree) {
    // M0, M1 and M2 are complete products, one for each download mode. The others each have a
    // single defect: Gap in its block Ids, Lost, Hollow and Piped in a kernel that is missing,
    // empty or a FIFO. A refusal can therefore be put down to that one point.
    tree.catalogue(
        product("M0", 0, "<HW_FAMILY>F0</HW_FAMILY>", mode0Processor + blocks(1)) +
        product("M1", 1, "<HW_FAMILY>F1</HW_FAMILY>",
                "<PrgModeNumLine>1</PrgModeNumLine><BIROMRate>57600</BIROMRate>"
                "<KernelRate>115200</KernelRate><MinFLASH>0x08000000</MinFLASH>"
                "<MaxFLASH>0x0803FFFF</MaxFLASH><FlashBaseAddr>0x08000000</FlashBaseAddr>"
                "<TimeActiveReset>1500</TimeActiveReset><Kernel>..\\Kernel\\k1.bin</Kernel>") +
        product("M2", 2, "<ETHERNET>1</ETHERNET><HW_FAMILY>F2</HW_FAMILY>",
                "<TimeActiveReset>3000</TimeActiveReset><GeneralTimeOut>8000</GeneralTimeOut>") +
        product("Gap", 0, "", mode0Processor + blocks(2)) +
        product("Lost", 1, "", "<Kernel>..\\Kernel\\missing.bin</Kernel>") +
        product("Hollow", 1, "", "<Kernel>../Kernel/empty.bin</Kernel>") +
        product("Piped", 1, "", "<Kernel>../Kernel/fifo.bin</Kernel>"));
    tree.write("Kernel/empty.bin", "");
    ::mkfifo(tree.path("Kernel/fifo.bin").c_str(), 0600);
    // The contents are short and all different, so the images recorded by the engine tell which
    // file was read into which of them.
    tree.write("Kernel/k0.bin", "K0");
    tree.write("Kernel/k1.bin", "K1");
    tree.write("files/app.pxdb", "APP");
    // Pages belong to an application by base name: app.pxde goes with app.pxdb, while alone.bin
    // has none. The pair named empty has pages but no application bytes.
    tree.write("files/app.pxde", "PAGES");
    tree.write("files/alone.bin", "ALONE");
    tree.write("files/empty.pxdb", "");
    tree.write("files/empty.pxde", "PAGES");
    // These differ from accepted names only in the case of the extension, or have one that is not
    // accepted at all.
    tree.write("files/APP.BIN", "x");
    tree.write("files/app.Pxdb", "x");
    tree.write("files/out.txt", "x");
    // A folder in the place of a pages file, for the upload that would have to write folder.pxde
    // beside folder.pxdb.
    fs::create_directories(tree.path("files/folder.pxde"));
}

// findText gives -1 for a name not in the list, which clears the selection; the "no product" row
// relies on that. The change handler is called here directly so that the rest of the form follows
// the choice.
void choose(TfrmFendra& form, const QString& name) {
    form.cmbProductType->setCurrentIndex(form.cmbProductType->findText(name));
    form.cmbProductTypeChange(&form);
}

// The action and its file: "download" and "upload" name the file in the binary
// field, "web" and "single" the web folder or file.
void chooseAction(TfrmFendra& form, const QString& action, const QString& file) {
    if (action == "upload") {
        form.setChecked(form.optActionUpload, true);
    } else if (action == "web" || action == "single") {
        // The web action is selected first and then one of its two ways, whole folder or single
        // file.
        form.setChecked(form.optActionDownload_WEB, true);
        form.setChecked(action == "web" ? form.rbDownloadAll_WEB : form.rbDownloadSingle_WEB, true);
        (action == "web" ? form.edtWebSiteDir : form.edtWebSiteFile)->setText(file);
        // Leaves early because the web actions have their own fields; the binary field must not
        // receive the web path.
        return;
    } else {
        form.setChecked(form.optActionDownload, true);
        // Unticked, so that the name written into the field below is the one that counts.
        form.setChecked(form.chkUseExistingFile, false);
    }
    form.edtBinaryFile->setText(file);
}

// One line for each parameter, in the key order of the map, so a missing, added or changed
// parameter shows up as a difference in text.
QString render(const DwlParams& params) {
    QString text;
    for (const auto& [key, value] : params)
        text += q(key) + "=" + q(value) + "\n";
    return text;
}

// key=value lines in the map's order.
QString sortedLines(const QString& text) {
    // Sorts by the key alone, as the map does. Sorting whole lines would differ: "=" comes after
    // "1", so MaxFLASH1=0 would land before MaxFLASH=0. The final line feed matches what render
    // writes after its last parameter.
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.section('=', 0, 0) < b.section('=', 0, 0);
    });
    return lines.join('\n') + '\n';
}

// The images are compared as byte vectors, so expected texts are converted here byte for byte.
bVect bytes(const std::string& text) {
    return bVect(text.begin(), text.end());
}

// The selection and buttons as an attempt that never started leaves them.
void expectReadyForAnotherAttempt(const TfrmFendra& form) {
    // The reverse of what a started operation leaves: no timer running, the four groups open and
    // both buttons usable. A failed check returns from this helper only; the test is marked as
    // failed, but its caller goes on.
    QVERIFY(!form.timer->isActive());
    for (const QGroupBox* group :
         {form.grpSelectProduct, form.grpAction, form.grpSelectFile, form.grpConnection})
        QVERIFY(group->isEnabled());
    QVERIFY(form.bitBtnDownload->isEnabled());
    QVERIFY(form.bitBtnAbort->isEnabled());
}

} // namespace

// The members last for the whole run, while windows, trees and engines are built inside each slot.
// A slot that changes the listed ports has to empty the list again for those after it.
class OperationStart : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    // No port of the machine is ever listed, so no test opens one.
    ListedPorts ports{{}};

private slots:
    // QTest calls this before the first data slot. The data slots below put message texts into
    // their rows while no window of their own exists, so one window must have set those texts
    // beforehand.
    void initTestCase() {
        WindowOn<writeProducts> window; // the window's texts become their ids
    }

    // The rows follow the checks of an attempt, from the file name through the kernel and the
    // application to the upload's target. Each expects one box, or none where the kind is -1.
    void refusalsBeforeTheEngine_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file"); // below the tree unless blank
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // none: no box; "@" stands for the tree's folder

        // Put together from the program's own texts, so these rows check which message appears and
        // how it is joined, not its wording.
        const QString missing =
            q(KELMO::STR_MSG_FILE_NOT_FOUND + "!\n" + STR_MSG_SELECT_AN_EXISTING_FILE + ".");
        const QString extension = q(STR_MSG_FILE_EXTENSION_NOT_COMPATIBLE + "!\n" +
                                    STR_MSG_USE_ONLY_BIN_PXDB_FILE + ".");
        const int error = static_cast<int>(MessageKind::Error);
        const int info = static_cast<int>(MessageKind::InfoBox);
        QTest::newRow("missing file") << "M0" << "download" << "files/none.pxdb" << false
                                      << error << missing;
        // The path exists but is a folder, and the answer is the same as for a missing file.
        QTest::newRow("a folder is no file")
            << "M0" << "download" << "files" << false << error << missing;
        // Consists of blanks and a tab. The test passes it on as it is, since with the tree's
        // folder in front it would no longer be blank.
        QTest::newRow("blank destination")
            << "M0" << "upload" << " \t " << false << error
            << "Empty file name!\nInput a destination file name.";
        // Cancel at the overwrite question ends the attempt quietly: no box and no engine.
        QTest::newRow("existing destination, Cancel")
            << "M0" << "upload" << "files/app.pxdb" << false << -1 << QString();
        // The question comes before the check of the extension. After OK the .txt name is still
        // refused.
        QTest::newRow("existing destination, OK, wrong extension")
            << "M0" << "upload" << "files/out.txt" << true << error << extension;
        // Extensions are compared with their case, so BIN and Pxdb are refused although bin and
        // pxdb are accepted.
        QTest::newRow("upper-case BIN") << "M0" << "download" << "files/APP.BIN" << false
                                        << error << extension;
        QTest::newRow("Pxdb") << "M0" << "download" << "files/app.Pxdb" << false << error
                              << extension;
        // Unreadable kernels, named with the reason; a FIFO is never waited on.
        const QString kernel = q(STR_MSG_CANNOT_READ_KERNEL + "!\n@Kernel/");
        QTest::newRow("missing kernel, download")
            << "Lost" << "download" << "files/app.pxdb" << false << info
            << kernel + "missing.bin: No such file or directory";
        // An upload needs the kernel too, so a missing one refuses it in the same words as a
        // download.
        QTest::newRow("missing kernel, upload") << "Lost" << "upload" << "files/new.pxdb"
                                                << false << info
                                                << kernel + "missing.bin: No such file or directory";
        QTest::newRow("empty kernel") << "Hollow" << "download" << "files/app.pxdb" << false << info
                                      << kernel + "empty.bin: the file is empty";
        QTest::newRow("FIFO as the kernel") << "Piped" << "download" << "files/app.pxdb" << false
                                            << info << kernel + "fifo.bin: a FIFO, not a regular file";
        // Gap lists two blocks, so the only valid Ids are 0 and 1; its second block has Id 2.
        QTest::newRow("block Ids 0 and 2")
            << "Gap" << "download" << "files/app.pxdb" << false << info
            << "The flash blocks of Gap must have the Ids 0 to 1 in the catalogue!";
        // Every family that sends the application refuses an empty one before the engine.
        for (const char* product : {"M0", "M1", "M2"})
            QTest::newRow(qPrintable(QString("empty application, %1").arg(product)))
                << product << "download" << "files/empty.pxdb" << false << info
                << "The application file is empty: @files/empty.pxdb";
        QTest::newRow("no product") << "" << "download" << "files/app.pxdb" << false << info
                                    << q(STR_MSG_SELECT_A_PRODUCT + "!");
        // Before the controller is read ("@" stands for the tree's folder).
        QTest::newRow("upload into a missing folder")
            << "M1" << "upload" << "nowhere/new.pxdb" << false << error
            << "STR_MSG_UPLOADING_ERROR: @nowhere/new.pxdb: No such file or directory";
        // Here the .pxdb name itself is free. The obstacle is the folder folder.pxde, where the
        // pages would go, and it is found before anything is read from a controller.
        QTest::newRow("upload whose pages file is a folder")
            << "M2" << "upload" << "files/folder.pxdb" << false << error
            << "STR_MSG_UPLOADING_ERROR: @files/folder.pxde: Is a directory";
        // This FIFO is not part of the common tree; the test makes it itself when it sees the
        // name.
        QTest::newRow("upload into a FIFO")
            << "M1" << "upload" << "files/fifo.pxdb" << false << error
            << "STR_MSG_UPLOADING_ERROR: @files/fifo.pxdb: a FIFO, not a regular file";
    }

    void refusalsBeforeTheEngine() {
        QFETCH(QString, product);
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(bool, overwrite);
        QFETCH(int, kind);
        QFETCH(QString, text);

        // The window is built first and the engine after it, so on leaving, the fake factory is
        // taken out before the window and its status are torn down.
        WindowOn<writeProducts> window;
        // The names bind to the members of window in their order of declaration and are no copies,
        // so a change made through form or boxes is one to the window itself.
        auto& [tree, status, boxes, form] = window;
        if (file.endsWith("fifo.pxdb")) QVERIFY(::mkfifo(tree.path(file.toStdString()).c_str(), 0600) == 0);
        FakeEngine engine;
        FakeDialogs& dialogs = fakeDialogs(form);
        // Queued in every row, also where no question is expected; whether one was asked is
        // checked separately below.
        dialogs.confirmAnswers.push_back(overwrite);
        choose(form, product);
        // A blank name goes through unchanged, any other is placed below the tree.
        chooseAction(form, action, file.trimmed().isEmpty() ? file : q(tree.at(file.toStdString())));
        form.bitBtnDownloadClick(form.bitBtnDownload);

        // The main point of each row: whatever box appeared, no engine was created.
        QCOMPARE(engine.started.size(), size_t{0});
        QCOMPARE(boxes.boxes.size(), static_cast<size_t>(kind < 0 ? 0 : 1));
        if (kind >= 0) {
            QCOMPARE(static_cast<int>(boxes.boxes[0].kind), kind);
            // The tree's folder differs from run to run, so the rows hold "@" in its place and it
            // is filled in here.
            QCOMPARE(boxes.boxes[0].text, QString(text).replace("@", q(tree.at(""))));
        }
        // Asked of a file that is there, not of a FIFO in its place.
        const bool asked = action == "upload" && !file.trimmed().isEmpty() &&
                           fs::is_regular_file(tree.path(file.toStdString()));
        // Compares the whole list, so a question asked twice, or asked for a download, fails as
        // well.
        QCOMPARE(dialogs.questions,
                 asked ? std::vector<QString>{"File already existing, overwrite it?"}
                       : std::vector<QString>{});
        expectReadyForAnotherAttempt(form);
        QVERIFY(fs::exists(tree.path("Config/Fendra.ini"))); // saved on every attempt
    }

    // A row without a text is the one that must start; it marks the upper limit from the allowed
    // side.
    void webSiteRefusalsEnableTheSelectionAgain_data() {
        QTest::addColumn<QString>("site"); // "big": one byte too many, "long": a long name
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "none" << q(KELMO::STR_MSG_SELECTED_FOLDER_NOT_EXISTS);
        QTest::newRow("too large") << "big" << q(KELMO::STR_MSG_FOLDER_TOOBIG);
        // Twenty letters and ".html" make a name of 25 characters, which is refused.
        QTest::newRow("name of 25") << "long" << q(KELMO::STR_MSG_FNAME_TOOLONG);
        QTest::newRow("exactly the limit") << "fits" << QString();
    }

    void webSiteRefusalsEnableTheSelectionAgain() {
        QFETCH(QString, site);
        QFETCH(QString, text);

        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        if (site == "big" || site == "fits") {
            // The first file has 2097151 bytes. One more in the subfolder gives 2097152, which is
            // accepted, and two give 2097153, which is refused. Splitting the size over two levels
            // shows that subfolders are counted as well.
            tree.write("site/a.htm", std::string(2097152 - 1, 'a'));
            tree.write("site/sub/b.css", site == "big" ? "bb" : "b");
        }
        if (site == "long") tree.write("site/" + std::string(20, 'n') + ".html", "x");
        FakeEngine engine;
        choose(form, "M2");
        // For the row "none" nothing was written to the folder, so the path given here does not
        // exist.
        chooseAction(form, "web", q(tree.at("site")));
        form.bitBtnDownloadClick(form.bitBtnDownload);

        // The operation is already set when the site is checked, so this holds for refused and
        // started rows alike.
        QCOMPARE(form.currentOp, int{DwlOp::DownloadWeb});
        // The accepted row ends here with a running timer, so the checks for a refused attempt
        // below do not apply to it.
        if (text.isEmpty()) {
            QCOMPARE(engine.started.size(), size_t{1});
            QVERIFY(form.timer->isActive());
            return;
        }
        QCOMPARE(engine.started.size(), size_t{0});
        QCOMPARE(texts(boxes, MessageKind::Error), std::vector<QString>{text});
        expectReadyForAnotherAttempt(form);
    }

    // What the engine receives, for each download mode and operation.
    void parametersAndImages_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("action"); // "erase": the Erase Web Site button
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("choices"); // f: full download, c: flash check, r: DTR-RTS, s: skip
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("params"); // key=value lines; "@" stands for the tree's folder

        // The times 5000 and 2000 are not in M0's processor text; they are what the engine
        // receives when the product sets none. Both blocks arrive as numbered pairs, From0 with
        // Length0 and From1 with Length1.
        const QString mode0 = "BIROMRate=9600\nCheckHwCompatibility=1\nDownloadMode=0\n"
                              "EraseChipTimeout=20000\nExecFlashCheck=0\nFlashBaseAddr=524288\n"
                              "FlashBlocks=2\nFrom0=0\nFrom1=16384\nFullDownload=1\n"
                              "GeneralTimeOut=5000\nHwFamily=F0\nHwName=M0\nInitRam=8192\n"
                              "KernelRate=115200\nLength0=4096\nLength1=2048\nMaxFLASH=0\n"
                              "MaxFLASH1=0\nMaxFLASH2=0\nMinFLASH=0\nMinFLASH1=0\nMinFLASH2=0\n"
                              "PrgModeNumLine=0\nTimeActiveReset=2000\nUseEraseChip=1\n"
                              "UserProgramMode=0\nprgPath=@/files/app.pxdb\n";
        QTest::newRow("mode 0 download")
            << "M0" << "download" << "files/app.pxdb" << "f" << 0 << "K0" << "APP" << mode0;

        // %1 takes the flash check and %2 the path. The limits are the catalogue's values in
        // decimal: 0x08000000 is 134217728 and 0x0803FFFF is 134479871.
        const QString mode1 = "BIROMRate=57600\nCheckHwCompatibility=0\nDownloadMode=1\n"
                              "EraseChipTimeout=0\nExecFlashCheck=%1\nFlashBaseAddr=134217728\n"
                              "FlashBlocks=0\nFullDownload=0\nGeneralTimeOut=5000\nHwFamily=F1\n"
                              "HwName=M1\nInitRam=0\nKernelRate=115200\nMaxFLASH=134479871\n"
                              "MaxFLASH1=0\nMaxFLASH2=0\nMinFLASH=134217728\nMinFLASH1=0\n"
                              "MinFLASH2=0\nPrgModeNumLine=1\nTimeActiveReset=1500\n"
                              "UseEraseChip=0\nUserProgramMode=2\nprgPath=%2\n";
        // Three ticks show up in the parameters: c as ExecFlashCheck=1, r as UserProgramMode=2 and
        // s as CheckHwCompatibility=0.
        QTest::newRow("mode 1 download, flash check")
            << "M1" << "download" << "files/alone.bin" << "crs" << 0 << "K1" << "ALONE"
            << mode1.arg("1", "@/files/alone.bin");
        // The flash check is hidden for an upload: its check does not count.
        QTest::newRow("mode 1 upload") << "M1" << "upload" << "files/new.pxdb" << "crs" << 1
                                       << "K1" << "" << mode1.arg("0", "@/files/new.pxdb");

        // M2 sets both of its times, so 3000 and 8000 appear in place of the 2000 and 5000 seen
        // for M0. It names no rates, addresses or blocks, and those are passed on as 0. The
        // operation's own parameters are added at %1.
        const QString mode2 = "BIROMRate=0\nCheckHwCompatibility=1\nDownloadMode=2\n"
                              "EraseChipTimeout=0\nExecFlashCheck=0\nFlashBaseAddr=0\n"
                              "FlashBlocks=0\nFullDownload=0\nGeneralTimeOut=8000\nHwFamily=F2\n"
                              "HwName=M2\nInitRam=0\nKernelRate=0\nMaxFLASH=0\nMaxFLASH1=0\n"
                              "MaxFLASH2=0\nMinFLASH=0\nMinFLASH1=0\nMinFLASH2=0\n"
                              "PrgModeNumLine=0\nTimeActiveReset=3000\nUseEraseChip=0\n"
                              "UserProgramMode=0\n%1";
        // In mode 2 there is no kernel, and its image carries the contents of the pages file
        // instead.
        QTest::newRow("mode 2 download with pages")
            << "M2" << "download" << "files/app.pxdb" << "" << 0 << "PAGES" << "APP"
            << mode2.arg("prgPath=@/files/app.pxdb\n");
        // The target does not exist yet and mode 2 has no kernel, so both images stay empty.
        QTest::newRow("mode 2 upload reads nothing")
            << "M2" << "upload" << "files/new.bin" << "" << 1 << "" << ""
            << mode2.arg("prgPath=@/files/new.bin\n");
        // Erasing shares operation 3 with the web downloads and differs by OnlyFormat_WEB=1. It
        // passes no program image and no DwlSingleFile_WEB.
        QTest::newRow("erase web site")
            << "M2" << "erase" << "site" << "" << 3 << "" << ""
            << mode2.arg("OnlyFormat_WEB=1\nprgPath=@/site\n");
        // For the web the program image holds the path as text, not the contents of the files.
        QTest::newRow("web folder") << "M2" << "web" << "site" << "" << 3 << "" << "@/site"
                                    << mode2.arg("DwlSingleFile_WEB=0\nOnlyFormat_WEB=0\n"
                                                 "prgPath=@/site\n");
        // The name has letters outside ASCII, so both the image and prgPath must hold the UTF-8
        // bytes of the path.
        QTest::newRow("single web file in UTF-8")
            << "M2" << "single" << "site/grüß.htm" << "" << 3 << "" << "@/site/grüß.htm"
            << mode2.arg("DwlSingleFile_WEB=1\nOnlyFormat_WEB=0\nprgPath=@/site/grüß.htm\n");
    }

    // Sets up the form as the row says, presses one button and compares all that the engine was
    // given.
    void parametersAndImages() {
        QFETCH(QString, product);
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QString, choices);
        QFETCH(int, op);
        QFETCH(QString, kernel);
        QFETCH(QString, program);
        QFETCH(QString, params);

        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        // Written in every row: the erase and web rows need the folder to exist, the single-file
        // row needs this file.
        tree.write("site/grüß.htm", "<html/>");
        const QString root = QString::fromStdString(tree.dir.path().string());
        FakeEngine engine;
        // Typed in small letters; the engine must receive the port as COM3.
        form.cmbSelectComPort->setCurrentText(QStringLiteral("com3"));
        form.lastComPortNumber = 3; // no pulse
        choose(form, product);
        chooseAction(form, action == "erase" ? "web" : action, root + "/" + file);
        // Set after product and action, so the ticks stand as the row wants them when the button
        // is pressed.
        form.setChecked(form.chkFullDownload, choices.contains('f'));
        form.setChecked(form.chkCheckFlashAfterDownload, choices.contains('c'));
        if (choices.contains('r')) form.setChecked(form.optPrgModeDTR_RTS, true);
        form.setChecked(form.chkSkipHwComp, choices.contains('s'));
        // Erasing has a button of its own, but uses the same web folder choice as a web download.
        if (action == "erase")
            form.bitBtnFormat_WEBClick(form.bitBtnFormat_WEB);
        else
            form.bitBtnDownloadClick(form.bitBtnDownload);

        QCOMPARE(engine.started.size(), size_t{1});
        const FakeEngine::Started& started = engine.started[0];
        QCOMPARE(q(started.port), QStringLiteral("COM3"));
        QCOMPARE(started.op, op);
        QCOMPARE(started.kernelImage, bytes(kernel.toStdString()));
        QCOMPARE(started.programImage, bytes(QString(program).replace("@", root).toStdString()));
        // Both sides are in key order, so the rows may list the operation's own parameters last.
        QCOMPARE(render(started.params), sortedLines(QString(params).replace("@", root)));
        // A missing pages file is only a warning.
        QCOMPARE(texts(boxes, MessageKind::Warning).size(), size_t{0});
    }

    // Pages are optional in mode 2: without them the user gets one warning, the image that would
    // hold them stays empty and the application is still sent.
    void modeTwoWithoutPagesWarnsAndSendsTheApplication() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        choose(form, "M2");
        chooseAction(form, "download", q(tree.at("files/alone.bin")));
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QCOMPARE(texts(boxes, MessageKind::Warning),
                 std::vector<QString>{q(STR_MSG_CANT_READ_ZAVI + "!")});
        QCOMPARE(engine.started.size(), size_t{1});
        QCOMPARE(engine.started[0].kernelImage, bVect());
        QCOMPARE(engine.started[0].programImage, bytes("ALONE"));
    }

    // Only the application must not be empty: mode 2 pages go without it.
    void modeTwoPagesGoWhateverTheApplicationHolds() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        choose(form, "M2");
        chooseAction(form, "download", q(tree.at("files/empty.pxdb")));
        // Changes the action after chooseAction has filled in the file name, since that helper
        // knows no pages-only action.
        form.setChecked(form.optActionDownloadZAVI, true);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(engine.started.size(), size_t{1});
        QCOMPARE(engine.started[0].op, int{DwlOp::DownloadZavi});
        // The pages are found through the name of the application, although the application itself
        // is empty and is not sent.
        QCOMPARE(engine.started[0].kernelImage, bytes("PAGES"));
        QCOMPARE(engine.started[0].programImage, bVect());
    }

    // The counterpart of expectReadyForAnotherAttempt: the timer runs and the choices are locked,
    // but Abort stays usable so the operation can be stopped.
    void aStartedOperationHoldsTheWindow() {
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        // A clock that stands at 5000 makes the recorded start time exact.
        platform::VirtualClock clock(5000);
        platform::ScopedClock installed(clock);
        // Set so that no warning about a changed port joins the boxes, which must be empty at the
        // end.
        form.lastComPortNumber = 1;
        choose(form, "M0");
        chooseAction(form, "download", q(tree.at("files/app.pxdb")));
        form.bitBtnDownloadClick(form.bitBtnDownload);

        QVERIFY(form.timer->isActive());
        QCOMPARE(form.timer->interval(), 10);
        for (const QGroupBox* group :
             {form.grpSelectProduct, form.grpAction, form.grpSelectFile, form.grpConnection})
            QVERIFY(!group->isEnabled());
        QVERIFY(!form.bitBtnDownload->isEnabled());
        QVERIFY(form.bitBtnAbort->isEnabled());
        QCOMPARE(form.lblRetryCnt->text(), QStringLiteral("R"));
        QCOMPARE(form.currentOp, int{DwlOp::Download});
        QCOMPARE(form.startTime, std::int64_t{5000});
        QCOMPARE(form.estimatedSeconds, 9); // 3 bytes: nothing to send to speak of, 2 + 2 + 5 s
        QVERIFY(boxes.boxes.empty());
    }

    // The controller of a newly chosen port gets one DTR pulse before the first operation.
    void pulseOnlyWhenThePortChanges() {
        // Makes five starts on one form, because the remembered port number has to carry over from
        // each start to the next.
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        sim::Controller controller(3);
        // COM3 and COM4 are listed, COM7 is not. The list belongs to the test class and is emptied
        // at the end of this slot.
        ports.set({{"/dev/a", "COM3"}, {"/dev/b", "COM4"}});
        FakeEngine engine;
        choose(form, "M0");
        chooseAction(form, "download", q(tree.at("files/app.pxdb")));
        // One complete operation. The fake engine never ends by itself, so its end is written here
        // and the timer handler called once, which lets the form take the next start. Boxes are
        // cleared at the beginning, so those of this start can be read afterwards.
        const auto start = [&](const QString& port) {
            boxes.boxes.clear();
            form.cmbSelectComPort->setCurrentText(port);
            form.bitBtnDownloadClick(form.bitBtnDownload);
            FakeEngine::end(KELMO::CTRLORB::DwlState::Finished, "OK", 1000);
            form.timerTimer(form.timer);
        };
        const auto warning = [](const char* port) {
            return q(KELMO::STR_MSG_COM_PORT_INIT_REQUIRED + " " + port + ".\n");
        };
        const QString reconnect = q(KELMO::STR_MSG_RECONNECT_THE_CONTROLLER_NOW);

        start("COM3");
        // The warning comes as one kind of box and the request to reconnect as another, so they
        // are checked separately.
        QCOMPARE(texts(boxes, MessageKind::Warning), std::vector<QString>{warning("COM3")});
        QCOMPARE(texts(boxes, MessageKind::Information), std::vector<QString>{reconnect});
        std::vector<std::pair<platform::PortEvent::Kind, int>> lines;
        std::vector<std::int64_t> times;
        bool open = false;
        // Keeps only the changes of the two lines and the close, counted from the moment the port
        // opens; anything the port records before that is not part of the pulse.
        for (const sim::SimEvent& e : controller.events()) {
            using Kind = platform::PortEvent::Kind;
            if (e.event.kind == Kind::Open) open = true;
            if (!open || (e.event.kind != Kind::Dtr && e.event.kind != Kind::Rts &&
                          e.event.kind != Kind::Close))
                continue;
            lines.emplace_back(e.event.kind, e.event.value);
            times.push_back(e.event.timeMs);
        }
        using Kind = platform::PortEvent::Kind;
        // Both lines off at the open, then DTR on and RTS off, 10 ms, DTR off, 10 ms, closed.
        QCOMPARE(lines, (std::vector<std::pair<Kind, int>>{{Kind::Rts, 0},
                                                          {Kind::Dtr, 0},
                                                          {Kind::Dtr, 1},
                                                          {Kind::Rts, 0},
                                                          {Kind::Dtr, 0},
                                                          {Kind::Close, 0}}));
        // On the virtual clock the first four events fall on 1000, the end of the pulse on 1010
        // and the close on 1020, so the waits are exactly 10 ms each.
        QCOMPARE(times, (std::vector<std::int64_t>{1000, 1000, 1000, 1000, 1010, 1020}));
        QCOMPARE(form.lastComPortNumber, 3);

        // The number is already 3, so there is no warning, and the count of ports made stays at 1.
        start("COM3");
        QVERIFY(texts(boxes, MessageKind::Warning).empty());
        QCOMPARE(controller.portsMade(), 1);

        // A listed port that cannot be opened still counts as pulsed.
        start("COM4");
        QCOMPARE(texts(boxes, MessageKind::Warning), std::vector<QString>{warning("COM4")});
        QCOMPARE(texts(boxes, MessageKind::Information), std::vector<QString>{reconnect});
        QCOMPARE(form.lastComPortNumber, 4);

        // A port the system does not list is warned about and left alone.
        start("COM7");
        QCOMPARE(texts(boxes, MessageKind::Warning), std::vector<QString>{warning("COM7")});
        QVERIFY(texts(boxes, MessageKind::Information).empty());
        QCOMPARE(controller.portsMade(), 3); // the pulse's master made a port, never opened
        QCOMPARE(form.lastComPortNumber, 7);

        // Download mode 2 never pulses and never changes the remembered port.
        choose(form, "M2");
        start("COM3");
        QVERIFY(texts(boxes, MessageKind::Warning).empty());
        // COM3 was used, but the number is still 7, so a later mode 0 start on COM7 would count as
        // unchanged.
        QCOMPARE(form.lastComPortNumber, 7);
        // COM3 twice, COM4, COM7 and COM3 in mode 2: neither a port that fails to open nor one
        // that is not listed keeps the operation from starting.
        QCOMPARE(engine.started.size(), size_t{5});
        ports.set({});
    }

    // Exceptions that are not the program's own are shown as not managed, with
    // the reason the platform gave on a second line.
    void failuresOfTheClassLibraryEndTheAttempt() {
        // Causes two failures in a row on the same form, so the second attempt also shows that the
        // first left the form usable.
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        choose(form, "M0");
        chooseAction(form, "download", q(tree.at("files/app.pxdb")));

        // A port text without a number, once the port has changed: raised by the pulse.
        form.lastComPortNumber = 3;
        // Only what follows COM is converted, hence 'X' in the message. The remembered number must
        // not be 0 here, as with 0 the same text passes without an error.
        form.cmbSelectComPort->setCurrentText(QStringLiteral("COMX"));
        form.bitBtnDownloadClick(form.bitBtnDownload);
        QCOMPARE(texts(boxes, MessageKind::InfoBox),
                 std::vector<QString>{"STR_MSG_EXCEPTION_NOT_MANAGED\n'X' is not a valid integer "
                                      "value"});
        QCOMPARE(engine.started.size(), size_t{0});
        expectReadyForAnotherAttempt(form);

        // Settings that cannot be saved end the attempt before anything else,
        // and the box says which file.
        boxes.boxes.clear();
        form.cmbSelectComPort->setCurrentText(QStringLiteral("COM3"));
        // Without its folder the settings file cannot be written, and saving is the first step of
        // an attempt.
        fs::remove_all(tree.path("Config"));
        form.bitBtnDownloadClick(form.bitBtnDownload);
        const std::vector<QString> shown = texts(boxes, MessageKind::InfoBox);
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].section('\n', 0, 0), QStringLiteral("STR_MSG_EXCEPTION_NOT_MANAGED"));
        // The reason is worded by the platform, so only the path of the file is looked for in it.
        QVERIFY(shown[0].section('\n', 1).contains(q(tree.at("Config/Fendra.ini"))));
        QCOMPARE(engine.started.size(), size_t{0});
        expectReadyForAnotherAttempt(form);
    }

    void portNumberFromThePortText_data() {
        // A text without a usable number counts as port 0, which equals the number at program
        // start and so is no change. COM12 is a change: it is warned about and remembered, though
        // no port is listed.
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("number");
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("COM alone") << "COM" << 0;
        QTest::newRow("no number") << "COMX" << 0;
    }

    void portNumberFromThePortText() {
        QFETCH(QString, port);
        QFETCH(int, number);
        WindowOn<writeProducts> window;
        auto& [tree, status, boxes, form] = window;
        FakeEngine engine;
        choose(form, "M0");
        chooseAction(form, "download", q(tree.at("files/app.pxdb")));
        form.cmbSelectComPort->setCurrentText(port);
        form.bitBtnDownloadClick(form.bitBtnDownload);
        // Port 0 is the number at program start: no warning, no pulse.
        QCOMPARE(texts(boxes, MessageKind::Warning).size(), static_cast<size_t>(number == 0 ? 0 : 1));
        QCOMPARE(form.lastComPortNumber, number);
        // In all three cases the operation starts; the port text alone does not refuse it.
        QCOMPARE(engine.started.size(), size_t{1});
    }
};

// The moc output must follow the class, because Q_OBJECT is used in a .cpp file here.
QTEST_MAIN(OperationStart)
#include "OperationStartTest.moc"
