/*
 * Implements the window's dialogs with Qt's own, each call blocking until the user answers, except
 * for opening a link. The file dialog works on filters translated by qtNameFilters, and its filter
 * indexes count from 1 on the way in and out.
 */
#include "WindowDialogs.h"

#include "app/BoxKeyGuard.h"
#include "app/ScreenMessageBox.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

class QtDialogs final : public WindowDialogs {
public:
    std::optional<FileChoice> openFile(QWidget* owner, const QString& filter, int filterIndex,
                                       const QString& folder, const QString& fileName) override {
        QFileDialog dialog(owner);
        // The same dialog names an upload's destination, which need not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList filters = qtNameFilters(filter);
        dialog.setNameFilters(filters);
        // An index outside 1 to the number of filters is ignored, and the dialog keeps its own
        // initial choice.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog.selectNameFilter(filters[filterIndex - 1]);
        // The folder is set before the file, because a name without a path is looked up in the
        // dialog's current folder.
        dialog.setDirectory(folder);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // indexOf counts from 0 and gives -1 for a filter not in the list, so the result is 1 for
        // the first entry and 0 for none.
        return FileChoice{dialog.selectedFiles().first(),
                          static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
    }

    QString pickFolder(QWidget* owner, const QString& title, const QString& folder) override {
        return QFileDialog::getExistingDirectory(owner, title, folder, QFileDialog::ShowDirsOnly);
    }

    void openUrl(const QString& address) override {
        QDesktopServices::openUrl(QUrl::fromUserInput(address));
    }

    bool confirmWarning(QWidget* owner, const QString& text) override {
        ScreenMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                             QMessageBox::Ok | QMessageBox::Cancel, owner);
        acceptDeliberateKeysOnly(&box);
        // Leaving the box with Escape or its close button yields Cancel, so it counts as a
        // refusal.
        return box.exec() == QMessageBox::Ok;
    }
};

} // namespace

std::unique_ptr<WindowDialogs> makeQtDialogs() {
    return std::make_unique<QtDialogs>();
}

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are taken in pairs; a last text without a pattern is dropped, and an empty filter
    // gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const qsizetype open = text.lastIndexOf(u'(');
        // "Programs (*.bin)|*.bin;*.*" loses its written parentheses here and ends as "Programs
        // (*.bin *)". A text that starts with its only parenthesis is kept whole, as cutting it
        // would leave no name.
        if (open > 0 && text.endsWith(u')')) text = text.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == u"*.*") pattern = QStringLiteral("*");
        filters << text + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}
