/*
 * Links the edit, spin and combo rows to their controls. Each attach stores the control, connects
 * its change signal to editorChanged and hands it to takeEditor. editorChanged copies the
 * control's content into the value, and showValue brings the value back into the control without
 * setting off another editorChanged.
 */
#include "AdvGridRowEdit.h"

#include "app/GuardedEvent.h"
#include "app/QtText.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <utility>

namespace {

// The value texts of spin rows are written and read the same everywhere.
const QLocale& numberFormat() {
    static const QLocale format = QLocale::c();
    return format;
}

} // namespace

void AdvGridRowEdit::editorChanged() {
    setValue(fromQ(edit->text()));
}

void AdvGridRowEdit::showValue() {
    // An equal text is not set again, because setText would move the cursor to the end while the
    // user types.
    if (edit && edit->text() != toQ(value())) edit->setText(toQ(value()));
}

void AdvGridRowEdit::linkEdit(QLineEdit* control) {
    edit = control;
    // textEdited reports the user's edits only, so the setText in showValue needs no signal
    // blocker.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [this] { guardedEvent([this] { editorChanged(); }); });
}

void AdvGridRowEdit::attach(QLineEdit* control) {
    linkEdit(control);
    takeEditor(control);
}

AdvGridRowMaskEdit::AdvGridRowMaskEdit(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value,
                                       KELMO::Str mask, bool readOnly)
    : AdvGridRowEdit(std::move(keyName), std::move(caption), std::move(value), readOnly),
      mask(std::move(mask)) {}

AdvGridRowSpin::AdvGridRowSpin(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value,
                               Range range, bool readOnly)
    : AdvGridRow(std::move(keyName), std::move(caption), std::move(value), readOnly), range(range) {
}

void AdvGridRowSpin::editorChanged() {
    // Always written with the row's decimals: with one decimal, 12 becomes "12.0".
    setValue(fromQ(numberFormat().toString(spin->value(), 'f', range.decimals)));
}

void AdvGridRowSpin::showValue() {
    bool isNumber = false;
    const double number = numberFormat().toDouble(toQ(value()), &isNumber);
    if (!spin || !isNumber || number == spin->value()) return;
    const QSignalBlocker quiet(spin);
    // The spin box clamps and rounds: with a range of 0 to 50, "80" shows as 50, and since signals
    // are blocked the value text stays "80".
    spin->setValue(number);
}

void AdvGridRowSpin::attach(QDoubleSpinBox* control) {
    spin = control;
    spin->setLocale(numberFormat());
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                     [this] { guardedEvent([this] { editorChanged(); }); });
    takeEditor(spin);
}

AdvGridRowCombo::AdvGridRowCombo(KELMO::Str keyName, KELMO::Str caption, KELMO::Str value,
                                 std::vector<KELMO::Str> items, bool readOnly)
    : AdvGridRow(std::move(keyName), std::move(caption), std::move(value), readOnly),
      items(std::move(items)) {}

void AdvGridRowCombo::editorChanged() {
    setValue(fromQ(combo->currentText()));
}

void AdvGridRowCombo::showValue() {
    if (!combo) return;
    const QSignalBlocker quiet(combo);
    // A value missing from the items gives index -1, which leaves the combo without a selection;
    // the value itself stays.
    combo->setCurrentIndex(combo->findText(toQ(value())));
}

void AdvGridRowCombo::attach(QComboBox* control) {
    combo = control;
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this] { guardedEvent([this] { editorChanged(); }); });
    takeEditor(combo);
}
