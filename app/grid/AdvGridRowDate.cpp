/*
 * Moves dates and times between a row's value text and its picker. A change in the picker goes
 * through editorChanged into the value; showValue goes the other way with signals blocked, so that
 * it does not write the value back.
 */
#include "AdvGridRowDate.h"

#include "app/GuardedEvent.h"
#include "app/QtText.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>

void AdvGridRowPicker::editorChanged() {
    setValue(fromQ(picker->text()));
}

KELMO::Str AdvGridRowPicker::displayText() const {
    return picker ? fromQ(picker->text()) : value();
}

void AdvGridRowPicker::attach(QDateTimeEdit* control) {
    picker = control;
    QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, picker,
                     [this] { guardedEvent([this] { editorChanged(); }); });
    takeEditor(picker);
}

void AdvGridRowDate::showValue() {
    if (!picker) return;
    // A value text that is no date leaves the picker where it is.
    const QDate date = QDate::fromString(toQ(value()), picker->displayFormat());
    // "2024-02-30" is no valid date, so the picker keeps its date, and displayText shows that date
    // rather than the value.
    if (!date.isValid() || date == picker->date()) return;
    const QSignalBlocker quiet(picker);
    picker->setDate(date);
}

void AdvGridRowTime::showValue() {
    if (!picker) return;
    const QTime time = QTime::fromString(toQ(value()), picker->displayFormat());
    if (!time.isValid() || time == picker->time()) return;
    const QSignalBlocker quiet(picker);
    picker->setTime(time);
}
