#include "Controls.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// Between a control grown to its room and the control beside it, as the design
// keeps between a radio button and its hint.
constexpr int gap = 4;
// The lines of a group's frame at its edges.
constexpr int groupFrame = 2;
// The caption of a group starts this far in, and keeps as much to the right.
constexpr int groupCaptionIndent = 8;

const char* const designedWidthKey = "designedWidth";

} // namespace

QString fittedCaption(const QString& text, const QFontMetrics& metrics, int room,
                      Qt::Alignment alignment) {
    if (metrics.horizontalAdvance(text) <= room) return text;
    return metrics.elidedText(text, alignment & Qt::AlignRight ? Qt::ElideLeft : Qt::ElideRight,
                              std::max(room, 0));
}

int roomBeside(const QWidget* control, int designedWidth, bool growsLeft) {
    const QWidget* parent = control->parentWidget();
    const QRect place = control->geometry();
    const QRect designed = growsLeft ? QRect(place.right() + 1 - designedWidth, place.top(),
                                             designedWidth, place.height())
                                     : QRect(place.topLeft(), QSize(designedWidth, place.height()));
    const int frame = qobject_cast<const QGroupBox*>(parent) ? groupFrame : 0;
    int limit = growsLeft ? frame : parent->width() - frame;
    for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect there = other->geometry();
        if (other == control || other->isWindow() || there.intersects(designed)) continue;
        if (there.bottom() < place.top() || there.top() > place.bottom()) continue; // not beside it
        if (!growsLeft && there.left() > place.left()) limit = std::min(limit, there.left() - gap);
        if (growsLeft && there.right() < place.right())
            limit = std::max(limit, there.right() + 1 + gap);
    }
    return growsLeft ? place.right() + 1 - limit : limit - place.left();
}

bool showWholeCaption(QWidget* control, QEvent* event, const QString& whole, const QString& shown) {
    if (event->type() != QEvent::ToolTip || !control->toolTip().isEmpty() || shown == whole)
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, control);
    return true;
}

TLabel::TLabel(QWidget* parent, Sizing sizing) : QLabel(parent), sizing(sizing) {
    setTextFormat(Qt::PlainText); // a file or product name is never markup
}

void TLabel::setCaption(const QString& text) {
    if (designedWidth < 0) designedWidth = width();
    setText(text);
    if (sizing != Sizing::Auto) return;
    const bool growsLeft = alignment() & Qt::AlignRight;
    const int right = geometry().right();
    const int width = std::min(fontMetrics().horizontalAdvance(text) + 1,
                               roomBeside(this, designedWidth, growsLeft));
    if (growsLeft)
        setGeometry(right - width + 1, y(), width, height());
    else
        resize(width, height());
}

QString TLabel::shownCaption() const {
    return fittedCaption(text(), fontMetrics(), contentsRect().width(), alignment());
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownCaption(), foregroundRole());
}

bool TLabel::event(QEvent* event) {
    return showWholeCaption(this, event, text(), shownCaption()) || QLabel::event(event);
}

void fitCaption(QAbstractButton* option) {
    bool known = false;
    int designed = option->property(designedWidthKey).toInt(&known);
    if (!known) {
        designed = option->width();
        option->setProperty(designedWidthKey, designed);
    }
    const int room = std::max(designed, roomBeside(option, designed, false));
    option->resize(std::clamp(option->sizeHint().width(), designed, room), option->height());
}

void TCGauge::setProgress(int position) {
    setValue(std::clamp(position, minimum(), maximum()));
}

QString TGroupBox::shownCaption() const {
    return fittedCaption(title(), QFontMetrics(font()), width() - 2 * groupCaptionIndent,
                         Qt::AlignLeft);
}

QRect TGroupBox::captionPlace(const QString& caption) const {
    const QFontMetrics metrics(font());
    return QRect(groupCaptionIndent, 0, metrics.horizontalAdvance(caption), metrics.height());
}

void TGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QPalette::ColorGroup state = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    // An etched frame: a dark line with a light one beside it.
    painter.setPen(palette().color(state, QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(state, QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty()) return;
    const QString caption = shownCaption();
    const QRect place = captionPlace(caption);
    painter.fillRect(place, palette().color(state, QPalette::Window));
    painter.setPen(palette().color(state, QPalette::WindowText));
    painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

bool TGroupBox::event(QEvent* event) {
    // A tool tip asked for over the controls inside comes here too: only the caption's is ours.
    if (event->type() == QEvent::ToolTip &&
        captionPlace(shownCaption()).contains(static_cast<QHelpEvent*>(event)->pos()) &&
        showWholeCaption(this, event, title(), shownCaption()))
        return true;
    return QGroupBox::event(event);
}

bool TListView::event(QEvent* event) {
    const bool handled = QTreeWidget::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
        // Over the frame the list has drawn, in the colour of a focused edit's frame.
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

void TListView::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    update();
}

void TListView::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    update();
}
