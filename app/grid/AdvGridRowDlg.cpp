/*
 * Wires a row to its edit and "..." button; attached() comes last, when derived rows can already
 * use the edit, button and editor.
 */
#include "AdvGridRowDlg.h"

#include "app/GuardedEvent.h"

#include <QToolButton>

void AdvGridRowDlg::clickButton() {
    buttonClick();
}

void AdvGridRowDlg::attach(QWidget* box, QLineEdit* control, QToolButton* dots) {
    linkEdit(control);
    button = dots;
    QObject::connect(button, &QToolButton::clicked, button,
                     [this] { guardedEvent([this] { clickButton(); }); });
    takeEditor(box);
    attached();
}

void AdvGridRowDateTime::attached() {
    button->setEnabled(false);
}
