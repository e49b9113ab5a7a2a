#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// The window's modal choosers, its one question and the desktop's link
// opener, behind one seam that tests answer.
class WindowDialogs {
public:
    struct FileChoice {
        QString path;
        int filterIndex = 1; // the filter entry active when the user confirmed, from 1
    };

    virtual ~WindowDialogs() = default;
    // The open dialog: filter in the class library's "text|pattern|..." form; it
    // starts in folder with fileName preset. Nothing when the user cancels.
    virtual std::optional<FileChoice> openFile(QWidget* owner, const QString& filter,
                                               int filterIndex, const QString& folder,
                                               const QString& fileName) = 0;
    // The folder picker, opening on folder when it is not empty; "" when cancelled.
    virtual QString pickFolder(QWidget* owner, const QString& title, const QString& folder) = 0;
    // Opens the address with the desktop's handler for links.
    virtual void openUrl(const QString& address) = 0;
    // A warning with the buttons OK and Cancel: true for OK.
    virtual bool confirmWarning(QWidget* owner, const QString& text) = 0;
};

// The Qt dialogs and the desktop's URL handler.
std::unique_ptr<WindowDialogs> makeQtDialogs();

// The class library's filter "text|pattern|text|pattern" as Qt's name filters:
// each text with its own parenthesised patterns, "*.*" turned into "*" so that
// names without a dot are offered too.
QStringList qtNameFilters(const QString& filter);
