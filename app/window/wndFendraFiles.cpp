// The application files: a product's file list and a file chosen by name.
#include "wndFendra.h"

#include "wndFendraTexts.h"

#include "app/QtText.h"

#include "catalogue/ProductFiles.h"
#include "foundation/ClassLibrary.h"
#include "foundation/SuiteFormats.h"
#include "foundation/FileExists.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

void TfrmFendra::fillBinaryFileList(KELMO::Str folder, KELMO::Str name) {
    lstExistingBinaryFile->clear();
    for (const KELMO::Str& path : listApplicationFiles(folder)) {
        auto* row =
            new QTreeWidgetItem(lstExistingBinaryFile,
                                {toQ(name), toQ(applicationFileVersion(folder, path)), toQ(path)});
        // The path column shows a long path cut: the whole of it is the row's tool tip.
        for (int column = 0; column < row->columnCount(); ++column)
            row->setToolTip(column, toQ(path));
    }
}

bool TfrmFendra::setBinaryFile(bool showErrors, KELMO::Str path) {
    path.replaceAll("\"", "");
    if (!KELMO::fileExists(path)) return false;
    const KELMO::Str extension = KELMO::ExtractFileExt(path);
    if (extension != ".bin" && extension != KELMO::EXT_PXDB) {
        if (showErrors) KELMO::showError((STR_MSG_UNKNOWN_FORMAT_FILE + "!").toUnicodeString());
        return false;
    }
    setChecked(chkUseExistingFile, false);
    edtBinaryFile->setText(toQ(path));
    // The switch's handler named the selection before the path was in place.
    showSelectedFileName();
    return true;
}

bool TfrmFendra::setWebSiteDir(KELMO::Str folder) {
    edtWebSiteDir->setText(toQ(folder));
    return KELMO::directoryExists(folder);
}
