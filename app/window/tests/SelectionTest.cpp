/*
 * Drives a TfrmFendra window through its handlers and real mouse clicks, and checks how the choice
 * of product, action, file and page changes its controls. Tests lay out an AppTree first and build
 * the form over its appDir() afterwards; only the path-cutting test needs no form. RecordedBoxes
 * collects the message boxes that a test wants to count or read. A slot whose name ends in _data
 * fills a table, and Qt Test runs the slot of the same name once per row. The settings and log
 * members are shared by the whole run, so a changed setting has to be put back.
 */
#include "WindowFixture.h"

#include "app/window/Controls.h"
#include "app/window/PathCell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace window_testing;

namespace {

// Calls the change handler itself, so the handler runs even when the name is already the current
// one. An unknown name makes findText return -1, which leaves the box with no current item instead
// of failing here.
void select(TfrmFendra& form, const QString& name) {
    form.cmbProductType->setCurrentIndex(form.cmbProductType->findText(name));
    form.cmbProductTypeChange(&form);
}

// Reads one string per text block. An empty document still has one block, so the result for it is
// a list with one empty string, not an empty list.
QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// Takes the first three columns of each top-level row, in the order of the list. Column 2 holds
// the full path, which the tests compare as a whole.
QList<QStringList> rows(const QTreeWidget* list) {
    QList<QStringList> all;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        all << QStringList{row->text(0), row->text(1), row->text(2)};
    }
    return all;
}

} // namespace

// Qt Test runs the private slots of one Selection object, in the order they are declared. Its
// members live through all of them, while the trees, forms and recorded boxes are locals and start
// afresh for each row.
class Selection : public QObject {
    Q_OBJECT

    UserSettings settings;
    TemporaryLog log;

private slots:
    // The rows fix these rules: the port controls are off only in mode 2, the flash check is on
    // only in mode 1, the retry label needs mode 2 with a level other than 0, and the program-mode
    // group needs mode 1 with level 1 exactly. So level 1 shows the group in mode 1 and the retry
    // label in mode 2.
    void productChangeFollowsTheDownloadModeAndServiceLevel_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("level"); // "-" for no value
        QTest::addColumn<bool>("portEnabled");
        QTest::addColumn<bool>("flashCheckEnabled");
        QTest::addColumn<bool>("retryShown");
        QTest::addColumn<bool>("programModeShown");

        QTest::newRow("mode 0, no level") << 0 << "-" << true << false << false << false;
        QTest::newRow("mode 1, level 0") << 1 << "0" << true << true << false << false;
        QTest::newRow("mode 1, level 1") << 1 << "1" << true << true << false << true;
        // A level that is not a number must not fail the change; in mode 1 it gives the same
        // result as level 0.
        QTest::newRow("mode 1, level x") << 1 << "x" << true << true << false << false;
        QTest::newRow("mode 2, level 0") << 2 << "0" << false << false << false << false;
        QTest::newRow("mode 2, level 1") << 2 << "1" << false << false << true << false;
        // Any level tried here other than 0 shows the retry label, so 5 counts like 1. A test for
        // exactly 1 in the form would break this row.
        QTest::newRow("mode 2, level 5") << 2 << "5" << false << false << true << false;
    }

    void productChangeFollowsTheDownloadModeAndServiceLevel() {
        QFETCH(int, mode);
        QFETCH(QString, level);
        QFETCH(bool, portEnabled);
        QFETCH(bool, flashCheckEnabled);
        QFETCH(bool, retryShown);
        QFETCH(bool, programModeShown);

        // "-" becomes no value at all, which differs from an empty string. The level is set before
        // the form is built, so it holds for the constructor and for both product changes.
        settings.setServiceLevel(level == "-" ? std::nullopt : std::optional<QString>(level));
        AppTree tree;
        // "Other" gets a mode different from that of P: 1 for modes 0 and 2, and 0 for mode 1. The
        // change to P therefore starts from another state and cannot pass by leaving the controls
        // as they were.
        tree.catalogue(product("Other", mode == 1 ? 0 : 1) + product("P", mode));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        select(form, "Other");
        // Manual is checked before the change, so finding Auto checked afterwards proves that
        // hiding the group reset the choice. In the row that shows the group, Manual has to
        // survive.
        form.setChecked(form.optPrgModeManual, true);
        select(form, "P");

        QCOMPARE(form.cmbSelectComPort->isEnabled(), portEnabled);
        QCOMPARE(form.btnRefreshCOMlist->isEnabled(), portEnabled);
        QCOMPARE(form.chkFullDownload->isEnabled(), portEnabled);
        QCOMPARE(form.chkCheckFlashAfterDownload->isEnabled(), flashCheckEnabled);
        // isHidden() tells whether a widget itself was hidden. isVisible() would be false for all
        // of them, as this form is never shown.
        QCOMPARE(!form.lblRetryCnt->isHidden(), retryShown);
        QCOMPARE(!form.grpProgramMode->isHidden(), programModeShown);
        // A hidden program-mode group leaves the lines to Auto.
        QCOMPARE(form.optPrgModeAuto->isChecked(), !programModeShown);
        QCOMPARE(form.optPrgModeManual->isChecked(), programModeShown);
        // The remote page's tab stays out of sight in every row, whatever the mode and level.
        QCOMPARE(form.pgControlConnection->isTabVisible(
                     form.pgControlConnection->indexOf(form.tbsRemoteConnection)),
                 false);
        // The settings object outlives this row, so the level is taken out again before the next
        // row or test reads it.
        settings.setServiceLevel(std::nullopt);
    }

    void productWithoutEthernetTakesTheWebActionAway() {
        AppTree tree;
        // E comes first and is in use without a select() call, so the checks right after
        // construction also rely on the form opening with a product chosen.
        tree.catalogue(product("E", 2, "<ETHERNET>1</ETHERNET>") + product("N", 0));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        QVERIFY(!form.optActionDownload_WEB->isHidden());
        form.setChecked(form.optActionDownload_WEB, true);
        QCOMPARE(form.grpSelectFile->title(), QStringLiteral(" STR_WEB_SITE_FOLDER "));

        select(form, "N");
        QVERIFY(form.optActionDownload_WEB->isHidden());
        // The web action was the checked one. Hiding it must move the check to the plain download,
        // or the form would go on with an action the product does not offer.
        QVERIFY(!form.optActionDownload_WEB->isChecked());
        QVERIFY(form.optActionDownload->isChecked());
        QCOMPARE(form.grpSelectFile->title(),
                 QStringLiteral(" Binary File ")); // the action handler ran
        QVERIFY(!form.lstExistingBinaryFile->isHidden());

        // Coming back to E offers the web action again but does not restore the earlier choice;
        // the plain download stays checked.
        select(form, "E");
        QVERIFY(!form.optActionDownload_WEB->isHidden());
        QVERIFY(form.optActionDownload->isChecked());
    }

    void descriptionTakesOneLinePerLineFeed_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("lines");
        // A final line feed opens one more, empty line: two feeds give three entries, "word",
        // "second" and "".
        QTest::newRow("two lines and a final line feed") << "word\nsecond\n"
                                                         << QStringList{"word", "second", ""};
        QTest::newRow("one line") << "one line" << QStringList{"one line"};
        QTest::newRow("empty") << "" << QStringList{""};
    }

    void descriptionTakesOneLinePerLineFeed() {
        QFETCH(QString, description);
        QFETCH(QStringList, lines);
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        // The description is put straight into the loaded product, past the catalogue, so the line
        // feeds reach the handler exactly as written. The product index does not change, hence the
        // direct call of the handler.
        form.products[0].description = description.toStdString();
        form.cmbProductTypeChange(&form);
        QCOMPARE(memoLines(form.memoDescription), lines);
        // The cursor has to end at the start, so that a long description is shown from its first
        // line and not from its last.
        QCOMPARE(form.memoDescription->textCursor().position(), 0);
    }

    void pictureAndItsFrameFollowTheProduct() {
        AppTree tree;
        // The first picture path is written with a backslash while the file lies in
        // Images/Jpg/pics, so the form has to turn the separator round. Broken and Piped share
        // folder B on purpose: the list check for Piped expects the one file of that folder.
        tree.catalogue(
            product("Shown", 0, "<IMG_FILE>pics\\p.jpg</IMG_FILE><FW_DIR_NAME>S</FW_DIR_NAME>") +
            product("Missing", 0, "<IMG_FILE>none.jpg</IMG_FILE><FW_DIR_NAME>M</FW_DIR_NAME>") +
            product("Broken", 0, "<IMG_FILE>broken.jpg</IMG_FILE><FW_DIR_NAME>B</FW_DIR_NAME>") +
            product("Piped", 0, "<IMG_FILE>fifo.jpg</IMG_FILE><FW_DIR_NAME>B</FW_DIR_NAME>") +
            product("Huge", 0, "<IMG_FILE>huge.jpg</IMG_FILE><FW_DIR_NAME>H</FW_DIR_NAME>"));
        fs::create_directories(tree.path("Images/Jpg/pics"));
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(QString::fromStdString(tree.path("Images/Jpg/pics/p.jpg").string()),
                             "JPG"));
        tree.write("Images/Jpg/broken.jpg", "not a picture");
        // Opening a FIFO for reading blocks until something writes to it. A form that simply
        // opened the path would hang this test instead of failing a check.
        QCOMPARE(::mkfifo(tree.path("Images/Jpg/fifo.jpg").c_str(), 0600), 0);
        // Sparse: 1 TB that takes no room on the disk.
        tree.write("Images/Jpg/huge.jpg", "");
        // The shift is done in uintmax_t because 1 << 40 does not fit an int. The result is
        // 1,099,511,627,776 bytes.
        fs::resize_file(tree.path("Images/Jpg/huge.jpg"), std::uintmax_t{1} << 40);
        // Each product folder gets exactly one file, so the file list of a product has one row and
        // its path names the folder it came from.
        for (const char* folder : {"S", "M", "B", "H"})
            tree.write(std::string("Products/") + folder + "/v/app.pxdb", "x");
        TfrmFendra form(tree.appDir());

        select(form, "Shown");
        QCOMPARE(form.imgPreview->pixmap().size(), QSize(120, 80));
        // The frame is the picture's size plus 2 each way: 120 by 80 gives 122 by 82. With no
        // picture the size counts as 0 by 0, which gives the 2 by 2 expected below.
        QCOMPARE(form.bvlImage->size(), QSize(122, 82));

        select(form, "Missing");
        QVERIFY(form.imgPreview->pixmap().isNull());
        QCOMPARE(form.bvlImage->size(), QSize(2, 2));

        select(form, "Broken");
        QVERIFY(form.imgPreview->pixmap().isNull());
        QCOMPARE(form.bvlImage->size(), QSize(2, 2));

        // A FIFO in the picture's place is never waited on, and a picture larger than
        // any the program reads is refused before it is read: no picture.
        for (const auto& [name, folder] : {std::pair{"Piped", "B"}, std::pair{"Huge", "H"}}) {
            // Going back to "Shown" first puts a real picture, a large frame and the files of S in
            // place, so the checks below prove that the next product replaced them all.
            select(form, "Shown");
            select(form, name);
            QVERIFY(form.imgPreview->pixmap().isNull());
            QCOMPARE(form.bvlImage->size(), QSize(2, 2));
            // An unreadable picture must not leave the previous product's files on offer.
            QCOMPARE(form.lstExistingBinaryFile->topLevelItemCount(), 1);
            QVERIFY(form.lstExistingBinaryFile->topLevelItem(0)->text(2).endsWith(
                QString("/Products/%1/v/app.pxdb").arg(folder)));
        }
    }

    // The version is the first path part below the product's folder, however deep the file lies:
    // V1/beta/app.bin belongs to V1. A file directly in that folder has no version part and shows
    // its own name, as Y.bin does. V2 yields no row because readme.txt is not an application file.
    void fileListHoldsFilesAtEveryDepthWithTheirVersions() {
        AppTree tree;
        tree.catalogue(product("Ctl", 0, "<FW_DIR_NAME>Fam\\Ctl</FW_DIR_NAME>") +
                       product("Empty", 0, "<FW_DIR_NAME>Nothing</FW_DIR_NAME>"));
        for (const char* file : {"V1/app.pxdb", "V1/beta/app.bin", "Y.bin", "V2/readme.txt"})
            tree.write(std::string("Products/Fam/Ctl/") + file, "x");
        TfrmFendra form(tree.appDir());

        const QString folder = q(tree.at("Products/Fam/Ctl/"));
        QCOMPARE(rows(form.lstExistingBinaryFile),
                 (QList<QStringList>{{"Ctl", "V1", folder + "V1/app.pxdb"},
                                     {"Ctl", "V1", folder + "V1/beta/app.bin"},
                                     {"Ctl", "Y.bin", folder + "Y.bin"}}));
        // Filling the list selects nothing, so no file is offered for an action until the user
        // picks a row.
        QVERIFY(form.lstExistingBinaryFile->selectedItems().isEmpty());
        QCOMPARE(form.lblSelectedFile->text(), QString());

        form.lstExistingBinaryFile->topLevelItem(1)->setSelected(true);
        // Selecting a row in code is followed by a direct call of the click handler, which brings
        // the label up to date with the file name alone.
        form.lstExistingBinaryFileClick(form.lstExistingBinaryFile);
        QCOMPARE(q(form.getSelectedFile()), folder + "V1/beta/app.bin");
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("app.bin"));

        // The folder Nothing was never created, so this also covers a missing product folder: an
        // empty list and no error. The label must lose the app.bin left by the previous product.
        select(form, "Empty");
        QCOMPARE(form.lstExistingBinaryFile->topLevelItemCount(), 0);
        QCOMPARE(form.lblSelectedFile->text(), QString());
    }

    // A version folder that a link in an earlier version names is listed under
    // its own version, never as a file of the earlier one.
    void aVersionReachedThroughAnEarlierOnesLinkKeepsItsOwnVersion() {
        AppTree tree;
        tree.catalogue(product("Ctl", 0, "<FW_DIR_NAME>P</FW_DIR_NAME>"));
        tree.write("Products/P/1.1/app11.pxdb", "x");
        tree.write("Products/P/1.2/app12.pxdb", "x");
        // The relative target is resolved from the folder that holds the link, so
        // Products/P/1.1/latest leads to Products/P/1.2. Walking 1.1 reaches app12.pxdb before 1.2
        // has its turn, yet the file must appear once, under 1.2. The rows also show that the
        // first column is the product's name and not its folder, P.
        fs::create_directory_symlink("../1.2", tree.path("Products/P/1.1/latest"));
        TfrmFendra form(tree.appDir());
        const QString folder = q(tree.at("Products/P/"));
        QCOMPARE(rows(form.lstExistingBinaryFile),
                 (QList<QStringList>{{"Ctl", "1.1", folder + "1.1/app11.pxdb"},
                                     {"Ctl", "1.2", folder + "1.2/app12.pxdb"}}));
    }

    // A path wider than its cell loses the middle of its folders; the file
    // name stays whole while it fits, else it loses its own middle.
    void pathsAreCutInTheirMiddle_data() {
        QTest::addColumn<QString>("path");
        // The width is given as a sample text because pixel widths depend on the font of the
        // machine. For the same reason only the head and tail of the result are fixed, not the
        // exact place of the cut.
        QTest::addColumn<QString>("room"); // a text as wide as the cell
        QTest::addColumn<QString>("head"); // what the shown text starts with
        QTest::addColumn<QString>("tail"); // ... and ends with
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("fits") << "/p/1.1/app.pxdb" << "/p/1.1/app.pxdb" << "/p/1.1/app.pxdb"
                              << "/p/1.1/app.pxdb";
        QTest::newRow("long folders") << "/home/user/Products/Family/Ctl/1.1/app.pxdb"
                                      << "/home/" + ellipsis + "/1.1/app.pxdb"
                                      << "/h" << "/app.pxdb";
        // Here even the bare name is wider than the cell, so the folders go entirely and the name
        // is cut itself: the text starts with "a_" and no longer with "/p".
        QTest::newRow("name alone too wide") << "/p/1.1/a_long_application_name.pxdb"
                                             << "a_long" + ellipsis + "pxdb" << "a_" << ".pxdb";
        QTest::newRow("no folder") << "a_long_application_name.pxdb"
                                   << "a_long" + ellipsis + "pxdb" << "a_" << ".pxdb";
    }

    void pathsAreCutInTheirMiddle() {
        QFETCH(QString, path);
        QFETCH(QString, room);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(room);
        const QString shown = elidedPath(path, metrics, width);
        QVERIFY2(shown.startsWith(head) && shown.endsWith(tail), qPrintable(shown));
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        // A path that fits comes back unchanged, without an ellipsis. A cut one has exactly one,
        // so folders and name are never both cut.
        QCOMPARE(shown.count(QChar(0x2026)), shown == path ? 0 : 1);
    }

    // Two files of one version folder deep in the tree: the path cells show
    // both names, and every cell of a row has the whole path as its tool tip.
    void fileListKeepsTheNamesOfLongPathsInSight() {
        AppTree tree;
        // A folder name of 80 letters is there to make the path too wide for its column; the
        // ellipsis check at the end fails if it no longer does.
        const std::string family(80, 'f');
        tree.catalogue(product("Ctl", 0, "<FW_DIR_NAME>" + family + "</FW_DIR_NAME>"));
        for (const char* file : {"first.pxdb", "second.pxdb"})
            tree.write("Products/" + family + "/1.1/" + file, "x");
        TfrmFendra form(tree.appDir());
        // The form is shown so that the list is laid out and visualRect() gives the real cell
        // width.
        form.show();
        QTreeWidget* list = form.lstExistingBinaryFile;
        // The cast gives null if column 2 has some other delegate, and the check after it stops
        // the test before the pointer is used.
        const auto* cell = dynamic_cast<const PathCell*>(list->itemDelegateForColumn(2));
        QVERIFY(cell);

        QStringList shown;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 2);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.widget = list;
            option.rect = list->visualRect(index);
            // The option needs its font, widget and rectangle before this call, since the delegate
            // cuts the text to the width of the cell. Afterwards option.text is the text as it
            // would be drawn.
            cell->initStyleOption(&option, index);
            // Strictly narrower, not equal: text as wide as the cell would leave nothing for the
            // margins, and the style could cut it a second time at its end.
            QVERIFY(option.fontMetrics.horizontalAdvance(option.text) < option.rect.width());
            shown << option.text;
            const QTreeWidgetItem* item = list->topLevelItem(row);
            for (int column = 0; column < list->columnCount(); ++column)
                QCOMPARE(item->toolTip(column), item->text(2));
        }
        // Checked before shown[0] and shown[1] are read below, which would be out of range with
        // fewer rows.
        QCOMPARE(shown.size(), 2);
        for (const auto& [text, name] : {std::pair(shown[0], QStringLiteral("/first.pxdb")),
                                         std::pair(shown[1], QStringLiteral("/second.pxdb"))})
            QVERIFY2(text.startsWith('/') && text.contains(QChar(0x2026)) && text.endsWith(name),
                     qPrintable(text));
    }

    void actionShowsItsControls_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>(
            "shown"); // the controls of the table that are visible, in table order

        QTest::newRow("download from the list")
            << "download" << true << false << "existing list full check";
        QTest::newRow("download a chosen file")
            << "download" << false << false << "existing edit full check";
        // Upload shows the edit line although "existing" is true: the check box chooses between
        // list and edit line for the download only.
        QTest::newRow("upload") << "upload" << true << false << "edit";
        QTest::newRow("web folder") << "web" << true << false << "web folder";
        QTest::newRow("web single file") << "web" << true << true << "web file";
    }

    void actionShowsItsControls() {
        QFETCH(QString, action);
        QFETCH(bool, existing);
        QFETCH(bool, single);
        QFETCH(QString, shown);

        AppTree tree;
        tree.catalogue(product("P", 1, "<ETHERNET>1</ETHERNET>"));
        TfrmFendra form(tree.appDir());
        form.setChecked(form.chkUseExistingFile, existing);
        form.setChecked(single ? form.rbDownloadSingle_WEB : form.rbDownloadAll_WEB, true);
        // The action is set last, with the check box and the single or whole choice already in
        // place, so its handler has to take both into account.
        form.setChecked(action == "download" ? form.optActionDownload
                        : action == "upload" ? form.optActionUpload
                                             : form.optActionDownload_WEB,
                        true);

        // The order of this table is the order of the words in the "shown" column. Moving or
        // renaming an entry means changing the test rows too.
        const std::vector<std::pair<QString, std::vector<QWidget*>>> groups{
            {"existing", {form.chkUseExistingFile}},
            {"list", {form.lstExistingBinaryFile}},
            {"edit", {form.lblSelectBinary, form.edtBinaryFile, form.btnOpenBinaryFile}},
            {"full", {form.chkFullDownload}},
            {"check", {form.chkCheckFlashAfterDownload}},
            {"web",
             {form.lblWebSiteDir, form.btnWebSiteDir, form.rbDownloadAll_WEB,
              form.rbDownloadSingle_WEB, form.bitBtnFormat_WEB}},
            {"folder", {form.edtWebSiteDir}},
            {"file", {form.edtWebSiteFile}},
        };
        QStringList visible;
        for (const auto& [name, controls] : groups) {
            const bool all = std::all_of(controls.begin(), controls.end(),
                                         [](QWidget* c) { return !c->isHidden(); });
            const bool none = std::all_of(controls.begin(), controls.end(),
                                          [](QWidget* c) { return c->isHidden(); });
            // The controls of a group have to appear and vanish together. A group shown in part
            // fails here under its name instead of just dropping out of the result.
            QVERIFY2(all || none, qPrintable(name));
            if (all) visible << name;
        }
        QCOMPARE(visible.join(' '), shown);
        QCOMPARE(form.bitBtnDownload->text(),
                 action == "upload" ? QStringLiteral("Upload") : QStringLiteral("Download"));
        QCOMPARE(form.grpSelectFile->title(), action == "web"
                                                  ? QStringLiteral(" STR_WEB_SITE_FOLDER ")
                                                  : QStringLiteral(" Binary File "));
        QCOMPARE(form.lblWebSiteDir->text(), single ? QStringLiteral("STR_SELECT_WEB_SITE_FILE")
                                                    : QStringLiteral("STR_SELECT_WEB_SITE_FOLDER"));
        QCOMPARE(form.pgControlConnection->currentWidget(), form.tbsLocalConnection);
    }

    void selectionIsTheFileOrFolderOfTheAction() {
        AppTree tree;
        tree.catalogue(product("P", 2, "<ETHERNET>1</ETHERNET>"));
        TfrmFendra form(tree.appDir());
        // All three edits are filled beforehand, so each check below proves which one the current
        // action reads, not merely that some path is found.
        form.edtBinaryFile->setText("/data/out/app.pxdb");
        form.edtWebSiteDir->setText("/data/site/");
        form.edtWebSiteFile->setText("/data/site/index.htm");

        form.setChecked(form.optActionUpload, true);
        QCOMPARE(q(form.getSelectedFile()), QStringLiteral("/data/out/app.pxdb"));
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("app.pxdb"));
        form.setChecked(form.optActionDownload_WEB, true);
        QCOMPARE(q(form.getSelectedFile()), QStringLiteral("/data/site/"));
        // The label shows what follows the last slash. The folder path ends in one, so nothing is
        // left to show.
        QCOMPARE(form.lblSelectedFile->text(), QString());
        form.setChecked(form.rbDownloadSingle_WEB, true);
        QCOMPARE(q(form.getSelectedFile()), QStringLiteral("/data/site/index.htm"));
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("index.htm"));
        form.setChecked(form.optActionDownload, true);
        QCOMPARE(q(form.getSelectedFile()), QString()); // no row of the list selected
        form.setChecked(form.chkUseExistingFile, false);
        QCOMPARE(q(form.getSelectedFile()), QStringLiteral("/data/out/app.pxdb"));
        QCOMPARE(form.lblSelectedFile->text(), QStringLiteral("app.pxdb"));
    }

    // The message box is about the format only: a wrong extension shows it unless the caller asked
    // for quiet, while a missing file, a folder or an empty path is refused without one.
    // Extensions are matched by case, so app.bin is taken and APP.BIN is not.
    void setBinaryFileTakesOnlyExistingApplicationFiles_data() {
        QTest::addColumn<QString>("given"); // %1 stands for the test's folder
        QTest::addColumn<bool>("showErrors");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("box");

        QTest::newRow("bin") << "%1/app.bin" << true << true << false;
        QTest::newRow("pxdb") << "%1/app.pxdb" << true << true << false;
        QTest::newRow("in double quotes") << "\"%1/app.pxdb\"" << true << true << false;
        QTest::newRow("BIN in capitals") << "%1/APP.BIN" << true << false << true;
        QTest::newRow("BIN in capitals, quiet") << "%1/APP.BIN" << false << false << false;
        QTest::newRow("other extension") << "%1/notes.txt" << true << false << true;
        QTest::newRow("missing file") << "%1/gone.bin" << true << false << false;
        // The folder carries an accepted extension and does exist, so only a check for a regular
        // file can refuse it.
        QTest::newRow("a folder") << "%1/folder.bin" << true << false << false;
        QTest::newRow("empty") << "" << true << false << false;
    }

    void setBinaryFileTakesOnlyExistingApplicationFiles() {
        QFETCH(QString, given);
        QFETCH(bool, showErrors);
        QFETCH(bool, taken);
        QFETCH(bool, box);

        AppTree tree;
        tree.catalogue(product("P", 0));
        for (const char* file :
             {"files/app.bin", "files/app.pxdb", "files/APP.BIN", "files/notes.txt"})
            tree.write(file, "x");
        fs::create_directories(tree.path("files/folder.bin"));
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.setChecked(form.optActionDownload, true);
        // The empty row has no %1, and calling arg() on it would only print a warning about a
        // missing argument.
        const QString path = given.contains("%1") ? given.arg(q(tree.at("files"))) : given;

        QCOMPARE(form.setBinaryFile(showErrors, fromQText(path)), taken);
        QCOMPARE(boxes.boxes.size(), size_t{box ? 1u : 0u});
        if (box) QCOMPARE(boxes.boxes[0].text, QStringLiteral("STR_MSG_UNKNOWN_FORMAT_FILE!"));
        // Taking a file switches the form from the list to the edit line. A refused one must leave
        // the check box, the edit and the label untouched.
        QCOMPARE(form.chkUseExistingFile->isChecked(), !taken);
        QCOMPARE(form.edtBinaryFile->isHidden(), !taken); // the switch's handler ran
        // The quotes around a quoted path are dropped before it is stored, so "%1/app.pxdb" ends
        // up the same with and without them.
        QCOMPARE(form.edtBinaryFile->text(), taken ? QString(path).remove('"') : QString());
        QCOMPARE(form.lblSelectedFile->text(),
                 taken ? QString(path).remove('"').section('/', -1) : QString());
    }

    void checkStatesChangeAsTheClassLibraryChangesThem() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        // The window is shown because the mouse clicks below need widgets that are on the screen.
        form.show();
        QVERIFY(form.optActionDownload->isChecked());

        // Checking a radio button in code unchecks its siblings and runs its handler.
        form.setChecked(form.optActionUpload, true);
        QVERIFY(!form.optActionDownload->isChecked());
        QCOMPARE(form.bitBtnDownload->text(), QStringLiteral("Upload"));
        // Unchecking one runs nothing and may leave the group without a checked button.
        form.setChecked(form.optActionUpload, false);
        QVERIFY(!form.optActionDownload->isChecked() && !form.optActionUpload->isChecked());
        QCOMPARE(form.bitBtnDownload->text(), QStringLiteral("Upload"));

        // A user's click on a checked radio button leaves it checked and runs nothing.
        form.setChecked(form.optActionDownload, true);
        // A marker that no handler writes: if the click ran the download handler, the caption
        // would turn back to "Download".
        form.bitBtnDownload->setText("marker");
        QTest::mouseClick(form.optActionDownload, Qt::LeftButton);
        QVERIFY(form.optActionDownload->isChecked());
        QCOMPARE(form.bitBtnDownload->text(), QStringLiteral("marker"));
        // A click on another one checks it alone and runs its handler.
        QTest::mouseClick(form.optActionUpload, Qt::LeftButton);
        QVERIFY(form.optActionUpload->isChecked() && !form.optActionDownload->isChecked());
        QCOMPARE(form.bitBtnDownload->text(), QStringLiteral("Upload"));
        // Radio buttons of another parent are another group.
        QVERIFY(form.optPrgModeAuto->isChecked());
        QVERIFY(form.rbDownloadAll_WEB->isChecked());

        // A check box runs its handler on every change, from code and from the user.
        form.setChecked(form.optActionDownload, true);
        form.setChecked(form.chkUseExistingFile, false);
        QVERIFY(form.lstExistingBinaryFile->isHidden());
        QTest::mouseClick(form.chkUseExistingFile, Qt::LeftButton);
        QVERIFY(form.chkUseExistingFile->isChecked());
        QVERIFY(!form.lstExistingBinaryFile->isHidden());
    }

    void userEventFailureIsShownAndGoesNoFurther() {
        AppTree tree; // no catalogue: no product to act on
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.show();
        // Boxes recorded while the form was built and shown are dropped, so the count below
        // belongs to the click alone.
        boxes.boxes.clear();
        QTest::mouseClick(form.optActionUpload, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), size_t{1});
        QCOMPARE(boxes.boxes[0].kind, platform::MessageKind::Error);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("STR_MSG_SELECT_A_PRODUCT!"));
        // The click has already checked the button when the handler fails, and the failure does
        // not undo that. Only the caption shows that the handler stopped before its changes.
        QVERIFY(form.optActionUpload->isChecked());
        QCOMPARE(form.bitBtnDownload->text(),
                 QStringLiteral("STR_DOWNLOAD")); // the handler changed nothing
    }

    void connectionPageShowsTheControllerOnlyWhenLocal() {
        AppTree tree;
        tree.catalogue(product("P", 0));
        TfrmFendra form(tree.appDir());
        form.setActivePage(form.tbsRemoteConnection);
        QVERIFY(!form.lblConnectedController->isHidden()); // a page set in code runs no handler
        // The labels follow the page only through this handler, so it is called by hand after each
        // page change made in code.
        form.pgControlConnectionChange(form.pgControlConnection);
        QVERIFY(form.lblConnectedController->isHidden() && form.lblInfoController->isHidden());
        form.setChecked(form.optActionUpload,
                        true); // back to the local page, again without the handler
        QCOMPARE(form.pgControlConnection->currentWidget(), form.tbsLocalConnection);
        form.pgControlConnectionChange(form.pgControlConnection);
        QVERIFY(!form.lblConnectedController->isHidden() && !form.lblInfoController->isHidden());
    }

private:
    // Converts by way of UTF-8, which keeps characters outside ASCII intact.
    static KELMO::Str fromQText(const QString& text) { return text.toStdString(); }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(Selection)
#include "SelectionTest.moc"
