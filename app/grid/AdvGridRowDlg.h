#pragma once

#include "AdvGridRowEdit.h"

class QToolButton;

// A row edited in a single-line edit with a "..." button beside it, both in
// one box over the value cell.
class AdvGridRowDlg : public AdvGridRowEdit {
public:
    using AdvGridRowEdit::AdvGridRowEdit;
    // The "..." button's action; it does nothing here.
    virtual void buttonClick() {}

protected:
    // What a click on the button does: the action.
    virtual void clickButton();
    // Called once the controls exist, for derived rows to add or change theirs.
    virtual void attached() {}

    QToolButton* button = nullptr;

private:
    friend class TAdvStrGrid;
    void attach(QWidget* box, QLineEdit* control, QToolButton* dots);
};

// A date and time written in an edit; its "..." button is disabled.
class AdvGridRowDateTime : public AdvGridRowDlg {
public:
    using AdvGridRowDlg::AdvGridRowDlg;

protected:
    void attached() override;
};
