// The grid's rows and its current row.
#include "AdvStrGrid.h"

#include "AdvGridRow.h"

#include "app/QtText.h"

#include "foundation/TraceLog.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int defaultColWidth = 120;
constexpr int defaultRowHeight = 21;

} // namespace

TAdvStrGrid::TAdvStrGrid(QWidget* owner) : QTableWidget(0, 2, owner) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(defaultColWidth);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid; the rows are walked with the arrow keys.
    setTabKeyNavigation(false);
    setWordWrap(false);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { topLeftChanged(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { resize(); });
    if (QWidget* form = ownerForm()) form->setMinimumWidth(defaultColWidth + 60);
}

TAdvStrGrid::~TAdvStrGrid() {
    clear();
}

int TAdvStrGrid::initRow(int index, AdvGridRow& row) {
    auto* caption = new QTableWidgetItem(toQ(row.caption()));
    // The caption column looks and acts like the class library's fixed column.
    caption->setFlags(Qt::ItemIsEnabled);
    caption->setBackground(palette().button());
    caption->setForeground(palette().buttonText());
    setItem(index, 0, caption);
    setItem(index, 1, new QTableWidgetItem(toQ(row.displayText())));
    row.owner = this;
    row.rowIndex = index;
    return index;
}

void TAdvStrGrid::append(std::unique_ptr<AdvGridRow> row, const std::function<void()>& addEditor) {
    const int index = count();
    setRowCount(index + 1);
    // The grid's cursor starts on the first value cell, as the current index does.
    if (index == 0)
        selectionModel()->setCurrentIndex(model()->index(0, 1), QItemSelectionModel::NoUpdate);
    if (addEditor) addEditor();
    initRow(index, *row);
    rows.push_back(std::move(row));
    adjustForm();
    this->row(index)->placeEditor(valueCell(index));
}

void TAdvStrGrid::clear() {
    if (!rows.empty()) setCtrlVisible(false);
    // The grid is empty before the first row goes, whatever its editor's deletion sets off.
    std::vector<std::unique_ptr<AdvGridRow>> gone;
    gone.swap(rows);
    setRowCount(0);
    actRow = 0;
}

void TAdvStrGrid::ctrlShow(int i) {
    // A missing name's -1 from findPosName lands here too.
    if (i < 0 || i >= count()) return;
    AdvGridRow& old = *rows[static_cast<std::size_t>(actRow)];
    if (old.onLeave) old.onLeave(old);
    old.showEditor(false);
    // The rows added since the last layout must count before the cursor scrolls to one.
    executeDelayedItemsLayout();
    setCurrentCell(i, 1);
    actRow = i;
    AdvGridRow& now = *rows[static_cast<std::size_t>(i)];
    lastRowSelected = now.keyName();
    now.placeEditor(valueCell(i));
    now.showEditor(true);
    if (now.onEnter) now.onEnter(now);
}

void TAdvStrGrid::setCtrlVisible(bool visible) {
    if (AdvGridRow* current = row(actRow)) current->showEditor(visible);
}

void TAdvStrGrid::selectFirst() {
    const int remembered = lastRowSelected.empty() ? -1 : findPosName(lastRowSelected);
    ctrlShow(remembered >= 0 ? remembered : 0);
}

int TAdvStrGrid::findPosName(const KELMO::Str& keyName) const {
    for (int i = 0; i < count(); ++i)
        if (rows[static_cast<std::size_t>(i)]->keyName() == keyName) return i;
    return -1;
}

void TAdvStrGrid::setText(const KELMO::Str& text) {
    if (row(actRow)) item(actRow, 1)->setText(toQ(text));
}

void TAdvStrGrid::resize() {
    for (int i = 0; i < count(); ++i)
        rows[static_cast<std::size_t>(i)]->placeEditor(valueCell(i));
}

void TAdvStrGrid::adjustForm() {
    QWidget* form = ownerForm();
    if (!form) {
        KELMO::log("AdvStrGrid", "TAdvStrGrid::adjustForm", __LINE__,
                   "Error in dynamic cast to TForm*");
        return;
    }
    form->setMinimumHeight(count() * 22 + 104);
}

AdvGridRow* TAdvStrGrid::row(int i) const {
    return i >= 0 && i < count() ? rows[static_cast<std::size_t>(i)].get() : nullptr;
}

QWidget* TAdvStrGrid::ownerForm() const {
    QWidget* owner = parentWidget();
    return owner && owner->isWindow() ? owner : nullptr;
}

void TAdvStrGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    // The value column takes the width the caption column leaves; the editors follow it.
    setColumnWidth(1, std::max(defaultColWidth, viewport()->width() - columnWidth(0)));
}

QRect TAdvStrGrid::valueCell(int i) const {
    return visualRect(model()->index(i, 1));
}
