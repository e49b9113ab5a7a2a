// The file and folder choosers and the footer link.
#include "wndFendra.h"

#include "Controls.h"
#include "WindowDialogs.h"
#include "wndFendraTexts.h"

#include "app/QtText.h"
#include "app/TColor.h"

#include "ctrlOrb/ClassLibrary.h"
#include "ctrlOrb/SuiteConstants.h"
#include "foundation/FileExists.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

struct DialogStart {
    QString folder;
    QString fileName;
};

// A dialog starts in the folder of the path already chosen, with its name
// preset, or in the products folder when nothing is chosen yet.
DialogStart startFor(const KELMO::Str& chosen, const KELMO::Str& productsFolder) {
    if (chosen.empty()) return {toQ(productsFolder), QString()};
    const KELMO::Str name = KELMO::CTRLORB::ExtractFileName(chosen);
    return {toQ(KELMO::Str(chosen.substr(0, chosen.size() - name.size()))), toQ(name)};
}

} // namespace

void TfrmFendra::setDialogs(std::unique_ptr<WindowDialogs> replacement) {
    dialogs = std::move(replacement);
}

void TfrmFendra::btnOpenBinaryFileClick(QObject*) {
    const DialogStart start =
        startFor(fromQ(edtBinaryFile->text()), KELMO::appRelativePath(appDir, "../Products/"));
    if (const auto choice = dialogs->openFile(this, toQ(openDlgFilter), openDlgFilterIndex,
                                              start.folder, start.fileName)) {
        openDlgFilterIndex = choice->filterIndex;
        KELMO::Str name = fromQ(choice->path);
        // The binary-file entry is the second one; any other adds the suite's extension.
        if (KELMO::CTRLORB::ExtractFileExt(name).empty())
            name += choice->filterIndex == 2 ? KELMO::Str(".bin") : KELMO::CTRLORB::EXT_PXDB;
        edtBinaryFile->setText(toQ(name));
    }
    showSelectedFileName();
}

void TfrmFendra::btnWebSiteDirClick(QObject*) {
    if (rbDownloadAll_WEB->isChecked()) {
        const KELMO::Str folder =
            browseForFolder(this, STR_SELECT_WEB_SITE_FOLDER, fromQ(edtWebSiteDir->text()));
        if (!folder.empty()) edtWebSiteDir->setText(toQ(folder));
    } else if (rbDownloadSingle_WEB->isChecked()) {
        const DialogStart start =
            startFor(fromQ(edtWebSiteFile->text()), KELMO::appRelativePath(appDir, "../Products/"));
        if (const auto choice = dialogs->openFile(this, toQ(openDialogWebFileFilter), 1,
                                                  start.folder, start.fileName))
            edtWebSiteFile->setText(choice->path);
    }
    showSelectedFileName();
}

KELMO::Str TfrmFendra::browseForFolder(QWidget* owner, KELMO::Str title, KELMO::Str initialFolder) {
    const QString start = KELMO::directoryExists(initialFolder) ? toQ(initialFolder) : QString();
    return fromQ(dialogs->pickFolder(owner, toQ(title), start));
}

void TfrmFendra::lblTolvekSiteClick(QObject*) {
    dialogs->openUrl(lblTolvekSite->caption());
}

void TfrmFendra::lblTolvekSiteMouseMove(QObject*) {
    setFontColor(lblTolvekSite, clRed);
}

void TfrmFendra::lblTolvekSiteMouseLeave(QObject*) {
    setFontColor(lblTolvekSite, clBlue);
}
