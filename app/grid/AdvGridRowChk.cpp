#include "AdvGridRowChk.h"

#include "app/GuardedEvent.h"

#include <QCheckBox>
#include <QSignalBlocker>

void AdvGridRowChk::editorChanged() {
    setValue(box->isChecked() ? "1" : "0");
}

void AdvGridRowChk::showEditor(bool) {}

void AdvGridRowChk::showValue() {
    if (!box) return;
    const QSignalBlocker quiet(box);
    box->setChecked(checked());
}

void AdvGridRowChk::attach(QCheckBox* control) {
    box = control;
    // The box changes only by the presses caught here, so that the value check sees every change.
    QObject::connect(box, &QCheckBox::toggled, box,
                     [this] { guardedEvent([this] { editorChanged(); }); });
    catchPresses(box, [this] { box->toggle(); });
    takeEditor(box);
    box->show();
}
