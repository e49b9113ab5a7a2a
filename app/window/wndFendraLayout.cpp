// The form's geometry rules: enabling the selection, the compact layout of the
// command-line display modes, the width rule, the place on the screen,
// scrolling and the caption.
#include "wndFendra.h"

#include "Controls.h"

#include "app/QtText.h"

#include "foundation/ProductVersion.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QWindow>

namespace {

constexpr int narrowWidth = 565;
constexpr int widthWithScrollBar = 580;
// The least margin the design keeps below the lowest controls.
constexpr int scrolledMargin = 8;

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
    compact = true;
    designedHeight = formHeight;
    // Not where the full window stood: its own place on the screen.
    placeOnScreen();
}

void TfrmFendra::FormShow(QObject*) {
    if (cmdLineMode) return;
    setWindowTitle(windowTitle() + toQ(" - " + KELMO::STR_VERSION + " ") +
                   QString::fromStdU16String(KELMO::getProductVersion()));
}

void TfrmFendra::FormResize(QObject*) {
    updateScrollRange();
    const int ruled = std::min(frame.clientWidth(ruledWidth()), clientRoom().width());
    if (width() != ruled && !compact) resize(ruled, height());
}

int TfrmFendra::ruledWidth() const {
    return scroller->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? widthWithScrollBar
                                                                        : narrowWidth;
}

void TfrmFendra::updateScrollRange() {
    updateScrollRange(size());
}

void TfrmFendra::updateScrollRange(QSize client) {
    int extent = 0;
    int rightmost = 0; // the header spans the canvas: the controls' right edge counts
    for (QWidget* control : canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden()) continue;
        extent = std::max(extent, control->geometry().bottom() + 1);
        if (control != pnlBottomCustom)
            rightmost = std::max(rightmost, control->geometry().right() + 1);
    }
    canvas->resize(frame.clientWidth(narrowWidth), extent);
    pnlBottomCustom->resize(canvas->width(), pnlBottomCustom->height());
    // Each bar takes room from the other direction: a second look settles them. The
    // window grows by the vertical bar as far as the screen allows (the width rule).
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    const int room = clientRoom().width();
    bool across = false;
    bool down = false;
    for (int look = 0; look < 2; ++look) {
        down = extent > client.height() - (across ? bar : 0);
        const int wide = std::min(frame.clientWidth(down ? widthWithScrollBar : narrowWidth), room);
        across = rightmost > wide - (down ? bar : 0);
    }
    scroller->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Scrolled to its end, the form keeps a margin below its lowest controls.
    if (down) canvas->resize(canvas->width(), extent + scrolledMargin);
}

QMargins TfrmFendra::windowFrame() const {
    if (const QWindow* window = windowHandle(); window && isVisible()) {
        if (const QMargins told = window->frameMargins(); !told.isNull()) return told;
    }
    return QMargins(frame.border, frame.caption + frame.border, frame.border, frame.border);
}

QSize TfrmFendra::clientRoom() const {
    const QScreen* display = screen();
    if (!display) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins around = windowFrame();
    return display->availableGeometry().size().shrunkBy(around).expandedTo(QSize(1, 1));
}

void TfrmFendra::placeOnScreen() {
    const QScreen* display = screen();
    if (!display) return;
    placedWithFrame = windowFrame();
    const QSize room = clientRoom();
    // The sizes asked for: a shown window's own size follows once the window system has made it.
    QSize client =
        QSize(frame.clientWidth(narrowWidth), frame.clientHeight(designedHeight)).boundedTo(room);
    updateScrollRange(client);
    client.setWidth(std::min(frame.clientWidth(ruledWidth()), room.width()));
    if (compact) {
        setFixedSize(client);
    } else {
        setMinimumSize(
            QSize(frame.clientWidth(narrowWidth), frame.clientHeight(150)).boundedTo(room));
        setMaximumSize(
            QSize(frame.clientWidth(widthWithScrollBar), frame.clientHeight(740)).boundedTo(room));
        resize(client);
    }
    // Centred on the area; a frame as large as the area starts at its top, title bar in sight.
    const QRect area = display->availableGeometry();
    const QSize outer = client.grownBy(placedWithFrame);
    move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
         area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void TfrmFendra::placeAgainWithRealFrame() {
    // Before the window system has framed the window its frame is a guess.
    if (!isVisible() || windowFrame() == placedWithFrame) return;
    const QWindow* window = windowHandle();
    if (!window || window->frameMargins().isNull()) return;
    placeOnScreen();
}

void TfrmFendra::fitCaptions() {
    QList<TButton*> buttons;
    for (QAbstractButton* option : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(option) || qobject_cast<QRadioButton*>(option))
            fitCaption(option);
        // TButton has no meta-object of its own either.
        else if (auto* button = dynamic_cast<TButton*>(option))
            buttons.push_back(button);
    }
    fitButtons(buttons);
    // TLabel has no meta-object of its own: findChildren would take every QLabel for one.
    for (QLabel* label : findChildren<QLabel*>())
        if (auto* caption = dynamic_cast<TLabel*>(label)) caption->setCaption(caption->caption());
}

void TfrmFendra::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus mark shows from the start, not only after the first Tab (Qt forgets
    // the Tab at every show): the first focus is the product box, which the arrow
    // keys change.
    setAttribute(Qt::WA_KeyboardFocusChange);
    placeAgainWithRealFrame();
    // Only a show by the program is the form's OnShow, not the window system's restore.
    if (!event->spontaneous()) runUserEvent(&TfrmFendra::FormShow, this);
}

void TfrmFendra::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize(this);
    placeAgainWithRealFrame();
}

void TfrmFendra::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeAgainWithRealFrame();
}
