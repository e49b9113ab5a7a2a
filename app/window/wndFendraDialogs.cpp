// The file and folder choosers and the footer link.
#include "wndFendra.h"

#include "Controls.h"
#include "FileNames.h"
#include "WindowDialogs.h"
#include "wndFendraTexts.h"

#include "app/QtText.h"
#include "app/TColor.h"

#include "foundation/ClassLibrary.h"
#include "foundation/FileExists.h"
#include "foundation/MessageBoxes.h"
#include "foundation/SuiteFormats.h"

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
    const KELMO::Str name = KELMO::ExtractFileName(chosen);
    return {toQ(KELMO::Str(chosen.substr(0, chosen.size() - name.size()))), toQ(name)};
}

// The bytes of a name a dialog gave; nothing, after the user is told, when the
// name cannot be told from what the dialog shows (the choice is then not taken).
std::optional<KELMO::Str> chosenPath(const QString& shown) {
    const std::optional<KELMO::Str> path = pathOnDisk(shown);
    if (!path) KELMO::showError((MSG_UNUSABLE_NAME + "\n" + fromQ(shown)).toUnicodeString());
    return path;
}

} // namespace

void TfrmFendra::setDialogs(std::unique_ptr<WindowDialogs> replacement) {
    dialogs = std::move(replacement);
}

void TfrmFendra::btnOpenBinaryFileClick(QObject*) {
    const DialogStart start =
        startFor(edtBinaryFile->path(), KELMO::appRelativePath(appDir, "../Products/"));
    if (const auto choice = dialogs->openFile(this, toQ(openDlgFilter), openDlgFilterIndex,
                                              start.folder, start.fileName)) {
        openDlgFilterIndex = choice->filterIndex;
        if (std::optional<KELMO::Str> name = chosenPath(choice->path)) {
            // The binary-file entry is the second one; any other adds the suite's extension.
            if (KELMO::ExtractFileExt(*name).empty())
                *name += choice->filterIndex == 2 ? KELMO::Str(".bin") : KELMO::EXT_PXDB;
            edtBinaryFile->setPath(*name);
        }
    }
    showSelectedFileName();
}

void TfrmFendra::btnWebSiteDirClick(QObject*) {
    if (rbDownloadAll_WEB->isChecked()) {
        const KELMO::Str folder =
            browseForFolder(this, STR_SELECT_WEB_SITE_FOLDER, edtWebSiteDir->path());
        if (!folder.empty()) edtWebSiteDir->setPath(folder);
    } else if (rbDownloadSingle_WEB->isChecked()) {
        const DialogStart start =
            startFor(edtWebSiteFile->path(), KELMO::appRelativePath(appDir, "../Products/"));
        if (const auto choice = dialogs->openFile(this, toQ(openDialogWebFileFilter), 1,
                                                  start.folder, start.fileName))
            if (const std::optional<KELMO::Str> file = chosenPath(choice->path))
                edtWebSiteFile->setPath(*file);
    }
    showSelectedFileName();
}

KELMO::Str TfrmFendra::browseForFolder(QWidget* owner, KELMO::Str title, KELMO::Str initialFolder) {
    const QString start = KELMO::directoryExists(initialFolder) ? toQ(initialFolder) : QString();
    const QString chosen = dialogs->pickFolder(owner, toQ(title), start);
    if (chosen.isEmpty()) return KELMO::Str();
    // A folder whose name cannot be kept is no choice: as if cancelled.
    return chosenPath(chosen).value_or(KELMO::Str());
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
