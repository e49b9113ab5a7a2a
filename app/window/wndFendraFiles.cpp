// The application files: a product's file list and a file chosen by name.
#include "wndFendra.h"

#include "FileNames.h"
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

namespace {

// The row keeps its path's bytes beside the text it shows.
constexpr int pathRole = Qt::UserRole;

} // namespace

void TfrmFendra::fillBinaryFileList(KELMO::Str folder, KELMO::Str name) {
    lstExistingBinaryFile->clear();
    for (const KELMO::Str& path : listApplicationFiles(folder)) {
        auto* row =
            new QTreeWidgetItem(lstExistingBinaryFile,
                                {toQ(name), toQ(applicationFileVersion(folder, path)), toQ(path)});
        row->setData(2, pathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        // The path column shows a long path cut: the whole of it is the row's tool tip.
        for (int column = 0; column < row->columnCount(); ++column)
            row->setToolTip(column, toQ(path));
    }
}

KELMO::Str TfrmFendra::rowPath(const QTreeWidgetItem* row) {
    const QByteArray bytes = row->data(2, pathRole).toByteArray();
    return KELMO::Str(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool TfrmFendra::setBinaryFile(bool showErrors, KELMO::Str path) {
    path = unquotedFileName(path);
    if (!KELMO::fileExists(path)) return false;
    const KELMO::Str extension = KELMO::ExtractFileExt(path);
    if (extension != ".bin" && extension != KELMO::EXT_PXDB) {
        if (showErrors) KELMO::showError((STR_MSG_UNKNOWN_FORMAT_FILE + "!").toUnicodeString());
        return false;
    }
    setChecked(chkUseExistingFile, false);
    edtBinaryFile->setPath(path);
    // The switch's handler named the selection before the path was in place.
    showSelectedFileName();
    return true;
}

bool TfrmFendra::setWebSiteDir(KELMO::Str folder) {
    edtWebSiteDir->setPath(folder);
    return KELMO::directoryExists(folder);
}
