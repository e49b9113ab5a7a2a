// The product, action and web-site choices: which controls each choice shows,
// hides, enables or fills, and what the current selection is.
#include "wndFendra.h"

#include "Controls.h"
#include "wndFendraTexts.h"

#include "app/QtText.h"

#include "foundation/ClassLibrary.h"
#include "platform/RegularFile.h"
#include "texts/Commonlangstr.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <string>
#include <system_error>

namespace {

// The remote page is never offered; hiding its tab changes no page as far as the handlers know.
void hideRemotePage(QTabWidget* pages, QWidget* remote) {
    // Hiding the current tab makes the tab widget move to another page and signal it; the blocker
    // holds that signal back until this function returns.
    const QSignalBlocker quiet(pages);
    pages->setTabVisible(pages->indexOf(remote), false);
}

} // namespace

// Brings the controls in line with the newly chosen product, from its description down to its file
// list. The product is fetched first, so a failure there leaves the controls as they were.
void TfrmFendra::cmbProductTypeChange(QObject*) {
    // A failure ends the handler quietly; what was done before it stays done.
    try {
        const Product product = getSelectedProduct();

        memoDescription->setPlainText(toQ(product.description));
        memoDescription->moveCursor(QTextCursor::Start);
        memoDescription->ensureCursorVisible();

        showPicture(KELMO::appRelativePath(appDir, "../Images/Jpg/" + product.imgFile));
        hideRemotePage(pgControlConnection, tbsRemoteConnection);

        if (product.ethernet) {
            optActionDownload_WEB->show();
        } else {
            // The choice moves to the plain download before the option disappears; otherwise
            // getSelectedFile would keep returning a web-site path for a product without Ethernet.
            if (optActionDownload_WEB->isChecked()) setChecked(optActionDownload, true);
            optActionDownload_WEB->hide();
        }

        // The download mode decides what can be set: mode 0 leaves the port and the full download
        // enabled but not the flash check, mode 1 enables all three, and mode 2 disables them all.
        const int mode = product.processor.DownloadMode;
        cmbSelectComPort->setEnabled(mode != 2);
        btnRefreshCOMlist->setEnabled(mode != 2);
        chkFullDownload->setEnabled(mode != 2);
        chkCheckFlashAfterDownload->setEnabled(mode == 1);
        lblRetryCnt->setVisible(mode == 2 && isServiceLevel1());
        grpProgramMode->setVisible(mode == 1 && isServiceLevel1());
        // isHidden tells the group's own state even while the window is not yet shown, when
        // isVisible would be false for every product. Resetting to automatic keeps a choice made
        // for an earlier product from staying in force unseen.
        if (grpProgramMode->isHidden()) setChecked(optPrgModeAuto, true);

        // The list must be filled before the name is shown, because getSelectedFile may take the
        // path from its selected row.
        fillBinaryFileList(KELMO::appRelativePath(appDir, "../Products/" + product.fwDirName),
                           product.korvalName);
        showSelectedFileName();
    } catch (...) {
    }
}

void TfrmFendra::showPicture(const KELMO::Str& path) {
    // A picture that cannot be read shows as a missing one: the rest of the
    // product change (the file list above all) must still follow the product.
    QImage picture;
    std::string bytes;
    if (std::error_code ignored; platform::readRegularFile(path, bytes, ignored)) {
        QByteArray data = QByteArray::fromStdString(bytes);
        QBuffer buffer(&data);
        // With no file name to go by, the reader finds the format from the bytes themselves. The
        // buffer and its data need to live only until read returns, as the image holds its own
        // pixels.
        picture = QImageReader(&buffer).read();
    }
    // A null image covers both an unreadable file and bytes that do not decode.
    if (picture.isNull()) {
        imgPreview->clear();
        bvlImage->resize(2, 2);
        return;
    }
    const QSize room = imgPreview->size();
    const bool fits = picture.width() <= room.width() && picture.height() <= room.height();
    // A picture is only ever shrunk, with its proportions kept: in a room of 200 by 100, one of
    // 400 by 100 is shown at 200 by 50.
    imgPreview->setPixmap(QPixmap::fromImage(
        fits ? picture : picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    bvlImage->resize(picture.width() + 2, picture.height() + 2);
}

void TfrmFendra::optActionClick(QObject*) {
    // Called for its exception alone, which passes on to the caller before a control is touched.
    getSelectedProduct(); // without a product nothing changes
    const bool download = optActionDownload->isChecked();
    const bool upload = optActionUpload->isChecked();
    const bool web = optActionDownload_WEB->isChecked();
    // This box keeps its tick while hidden, so the tick counts only together with the plain
    // download: an upload shows the path field even when it is set.
    const bool existing = chkUseExistingFile->isChecked();

    chkUseExistingFile->setVisible(download);
    lstExistingBinaryFile->setVisible(download && existing);
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblSelectBinary, edtBinaryFile, btnOpenBinaryFile})
        control->setVisible(upload || (download && !existing));
    // Only visibility is decided here; the product's mode decides whether they are enabled.
    // startDwlOp ignores the tick of a hidden flash check.
    for (QWidget* control :
         std::initializer_list<QWidget*>{chkFullDownload, chkCheckFlashAfterDownload})
        control->setVisible(download);
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblWebSiteDir, btnWebSiteDir, rbDownloadAll_WEB,
                                         rbDownloadSingle_WEB, bitBtnFormat_WEB})
        control->setVisible(web);
    edtWebSiteDir->setVisible(web && rbDownloadAll_WEB->isChecked());
    edtWebSiteFile->setVisible(web && rbDownloadSingle_WEB->isChecked());

    bitBtnDownload->setText(toQ(upload ? KELMO::STR_UPLOAD : KELMO::STR_DOWNLOAD));
    fitCaptions(); // the button's new caption may need more room
    grpSelectFile->setTitle(toQ(" " + (web ? STR_WEB_SITE_FOLDER : KELMO::STR_BINARY_FILE) + " "));
    hideRemotePage(pgControlConnection, tbsRemoteConnection);
    setActivePage(tbsLocalConnection);
    showSelectedFileName();
}

void TfrmFendra::chkUseExistingFileClick(QObject*) {
    const bool existing = chkUseExistingFile->isChecked();
    const bool web = optActionDownload_WEB->isChecked();
    lstExistingBinaryFile->setVisible(existing && !web);
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblSelectBinary, edtBinaryFile, btnOpenBinaryFile})
        control->setVisible(!existing && !web);
    showSelectedFileName();
}

void TfrmFendra::lstExistingBinaryFileClick(QObject*) {
    showSelectedFileName();
}

void TfrmFendra::rbDownloadWEBClick(QObject*) {
    const bool single = rbDownloadSingle_WEB->isChecked();
    edtWebSiteDir->setVisible(!single);
    edtWebSiteFile->setVisible(single);
    lblWebSiteDir->setCaption(toQ(single ? STR_SELECT_WEB_SITE_FILE : STR_SELECT_WEB_SITE_FOLDER));
    showSelectedFileName();
}

void TfrmFendra::pgControlConnectionChange(QObject*) {
    const bool local = pgControlConnection->currentWidget() == tbsLocalConnection;
    lblInfoController->setVisible(local);
    lblConnectedController->setVisible(local);
}

// The order of the tests matters: upload and web site come first because the existing-file tick
// may remain set behind them. The result is a folder when the whole web site is chosen, and empty
// when the list has no selected row.
KELMO::Str TfrmFendra::getSelectedFile() {
    if (optActionUpload->isChecked()) return edtBinaryFile->path();
    if (optActionDownload_WEB->isChecked())
        return rbDownloadSingle_WEB->isChecked() ? edtWebSiteFile->path() : edtWebSiteDir->path();
    if (chkUseExistingFile->isChecked()) {
        const QList<QTreeWidgetItem*> rows = lstExistingBinaryFile->selectedItems();
        return rows.isEmpty() ? KELMO::Str() : rowPath(rows.first());
    }
    return edtBinaryFile->path();
}

// The label is for display only and does not follow the choice by itself, so the handlers call
// this after changing it. startDwlOp asks getSelectedFile for the full path instead.
void TfrmFendra::showSelectedFileName() {
    lblSelectedFile->setCaption(toQ(KELMO::ExtractFileName(getSelectedFile())));
}
