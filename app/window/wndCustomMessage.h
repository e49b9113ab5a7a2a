#pragma once

#include "WrappedText.h"

#include "app/TColor.h"

#include "foundation/Str.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The result window of a command-line run: the outcome in large letters, so
// that an operator sees at a glance whether the controller was programmed, and
// the result text below it, read whole.
class TfrmMessage : public QDialog {
public:
    explicit TfrmMessage(QWidget* owner = nullptr);
    void btnCloseClick(QObject* sender);
    // The window as large as the result text needs, within its screen's available
    // area: lower first, then wider; on a screen smaller than the design, smaller
    // than designed; a text larger still is cut at its last line.
    void fitText();

    QLabel* lblMessage1 = nullptr;
    TWrappedText* lblMessage2 = nullptr;
    QPushButton* btnClose = nullptr;

private:
    // The window's width and the heights of its parts, top to bottom, the gaps between them fixed.
    struct Arrangement {
        int width;
        int word;
        int text;
        int button;
        int bottom;
        bool textWhole = true;
    };
    Arrangement arrange(int width, int roomHeight) const;
};

// Shows the result window modally and returns when the user has closed it.
void showResultMessage(TColor colour1, TColor colour2, KELMO::Str caption, KELMO::Str line1,
                       KELMO::Str line2);
