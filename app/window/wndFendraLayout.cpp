// The form's geometry rules: enabling the selection, the compact layout of the
// command-line display modes, the width rule, scrolling and the caption.
#include "wndFendra.h"

#include "Controls.h"

#include "app/QtText.h"

#include "foundation/ProductVersion.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>

namespace {

constexpr int narrowWidth = 565;
constexpr int widthWithScrollBar = 580;

} // namespace

void TfrmFendra::enableControls(bool enable) {
    for (QGroupBox* box : {grpSelectProduct, grpAction, grpSelectFile, grpConnection})
        box->setEnabled(enable);
}

void TfrmFendra::compactLayout() {
    const int b = pnlBottomCustom->height();
    setMinimumHeight(0);
    int formHeight = b + 140;
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             grpSelectProduct, grpAction, grpConnection, grpSelectFile, Bevel2, imgProgress,
             lblCaptionSelectedFile, lblSelectedFile})
        hidden->hide();
    const auto setTop = [](QWidget* control, int top) { control->move(control->x(), top); };
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblConnectedController, lblInfoController})
        setTop(control, b + 8);
    for (QWidget* control : std::initializer_list<QWidget*>{lblPhaseMessage, lblRetryCnt})
        setTop(control, b + 23);
    setTop(progressBar, b + 37);
    for (QWidget* control : std::initializer_list<QWidget*>{lblElapsedTime, lblTimeToEnd})
        setTop(control, b + 54);
    for (QPushButton* control : {bitBtnDownload, bitBtnAbort, bitBtnClose})
        setTop(control, b + 76);
    if (production) {
        formHeight = b + 115;
        for (QPushButton* control : {bitBtnDownload, bitBtnAbort, bitBtnClose})
            control->hide();
    }
    // A dialog border: the size is fixed from here on, and the frame is the dialog's.
    frame = dialogFrame;
    updateScrollRange();
    setFixedSize(frame.clientWidth(ruledWidth()), frame.clientHeight(formHeight));
}

void TfrmFendra::FormShow(QObject*) {
    if (cmdLineMode) return;
    setWindowTitle(windowTitle() + toQ(" - " + KELMO::STR_VERSION + " ") +
                   QString::fromStdU16String(KELMO::getProductVersion()));
}

void TfrmFendra::FormResize(QObject*) {
    updateScrollRange();
    const int ruled = frame.clientWidth(ruledWidth());
    if (width() != ruled) resize(ruled, height());
}

int TfrmFendra::ruledWidth() const {
    return scroller->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? widthWithScrollBar
                                                                        : narrowWidth;
}

void TfrmFendra::updateScrollRange() {
    int extent = 0;
    for (QWidget* control : canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isHidden()) extent = std::max(extent, control->geometry().bottom() + 1);
    canvas->resize(frame.clientWidth(narrowWidth), extent);
    pnlBottomCustom->resize(canvas->width(), pnlBottomCustom->height());
    scroller->setVerticalScrollBarPolicy(extent > height() ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
}

void TfrmFendra::fitCaptions() {
    for (QAbstractButton* option : findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(option) || qobject_cast<QRadioButton*>(option))
            fitCaption(option);
    // TLabel has no meta-object of its own: findChildren would take every QLabel for one.
    for (QLabel* label : findChildren<QLabel*>())
        if (auto* caption = dynamic_cast<TLabel*>(label)) caption->setCaption(caption->caption());
}

void TfrmFendra::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show by the program is the form's OnShow, not the window system's restore.
    if (!event->spontaneous()) runUserEvent(&TfrmFendra::FormShow, this);
}

void TfrmFendra::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize(this);
}
