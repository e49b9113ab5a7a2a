// Adding rows: each kind gets its editor control, set up from the row.
#include "AdvStrGrid.h"

#include "AdvGridRowChk.h"
#include "AdvGridRowDate.h"
#include "AdvGridRowDlg.h"
#include "AdvGridRowEdit.h"

#include "app/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// An editor control: on the grid's viewport, hidden until its row shows it.
template <typename Control> Control* hiddenControl(QWidget* viewport) {
    auto* control = new Control(viewport);
    control->hide();
    return control;
}

} // namespace

// Shared path of the kinds with an editor. The overload is chosen by the pointer's static type, so
// a spin row passed as AdvGridRow* gets no editor, and a colour row takes the AdvGridRowDlg
// overload as its nearest base.
template <typename Row>
TAdvStrGrid& TAdvStrGrid::add(Row* row, void (TAdvStrGrid::*addEditor)(Row&)) {
    // The grid owns the row from here on. append calls the lambda before it returns and while the
    // row is alive, so capturing by reference is enough; the editor is made before initRow asks
    // for the display text.
    if (row) append(std::unique_ptr<AdvGridRow>(row), [&] { (this->*addEditor)(*row); });
    return *this;
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRow* row) {
    if (row) append(std::unique_ptr<AdvGridRow>(row), {});
    return *this;
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowEdit* row) {
    return add(row, &TAdvStrGrid::addEdit);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowMaskEdit* row) {
    return add(row, &TAdvStrGrid::addMaskEdit);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowSpin* row) {
    return add(row, &TAdvStrGrid::addSpin);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowCombo* row) {
    return add(row, &TAdvStrGrid::addCombo);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowChk* row) {
    return add(row, &TAdvStrGrid::addChk);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowDate* row) {
    return add(row, &TAdvStrGrid::addDate);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowTime* row) {
    return add(row, &TAdvStrGrid::addTime);
}

TAdvStrGrid& TAdvStrGrid::operator<<(AdvGridRowDlg* row) {
    return add(row, &TAdvStrGrid::addDlg);
}

void TAdvStrGrid::addEdit(AdvGridRowEdit& row) {
    row.attach(hiddenControl<QLineEdit>(viewport()));
}

void TAdvStrGrid::addMaskEdit(AdvGridRowMaskEdit& row) {
    auto* edit = hiddenControl<QLineEdit>(viewport());
    // The mask is in place before attach, so the row never works with an unmasked edit.
    edit->setInputMask(toQ(row.mask));
    row.attach(edit);
}

void TAdvStrGrid::addSpin(AdvGridRowSpin& row) {
    auto* spin = hiddenControl<QDoubleSpinBox>(viewport());
    // The decimals first: the range and the value are rounded to them.
    spin->setDecimals(row.range.decimals);
    // Must come before attach: a minimum of 5 lifts the spin box from its initial 0 to 5, and once
    // connected that change would overwrite the row's value.
    spin->setRange(row.range.minimum, row.range.maximum);
    spin->setSingleStep(row.range.increment);
    row.attach(spin);
}

void TAdvStrGrid::addCombo(AdvGridRowCombo& row) {
    auto* combo = hiddenControl<QComboBox>(viewport());
    // Filled before attach, since showValue finds the value among the items; the first item added
    // also makes itself current until showValue picks the right one.
    for (const KELMO::Str& item : row.items)
        combo->addItem(toQ(item));
    row.attach(combo);
}

void TAdvStrGrid::addChk(AdvGridRowChk& row) {
    auto* box = hiddenControl<QCheckBox>(viewport());
    // The grid keeps the focus: the box is worked by the mouse only.
    box->setFocusPolicy(Qt::NoFocus);
    // The window colour of the class library is the cells' own background.
    box->setAutoFillBackground(true);
    // The fill also hides the cell text that the box lies over.
    box->setBackgroundRole(QPalette::Base);
    row.attach(box);
}

void TAdvStrGrid::addDate(AdvGridRowDate& row) {
    auto* picker = hiddenControl<QDateEdit>(viewport());
    // showValue parses the value text with the picker's display format, so the format has to be
    // set before the row uses the picker.
    picker->setDisplayFormat(QString::fromLatin1(AdvGridRowDate::format));
    picker->setCalendarPopup(true);
    row.attach(picker);
}

void TAdvStrGrid::addTime(AdvGridRowTime& row) {
    auto* picker = hiddenControl<QTimeEdit>(viewport());
    picker->setDisplayFormat(QString::fromLatin1(AdvGridRowTime::format));
    row.attach(picker);
}

void TAdvStrGrid::addDlg(AdvGridRowDlg& row) {
    // Only this box is hidden and handed over as the row's editor; the edit and button are its
    // children and appear and vanish with it.
    auto* box = hiddenControl<QWidget>(viewport());
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* edit = new QLineEdit(box);
    auto* dots = new QToolButton(box);
    dots->setText("...");
    layout->addWidget(edit);
    layout->addWidget(dots);
    row.attach(box, edit, dots);
}
