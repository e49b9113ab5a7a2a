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

// A push button grown to its room keeps this far from its parent's edges, as the
// design's controls keep at least.
constexpr int buttonMargin = 8;

const char* const designedWidthKey = "designedWidth";
const char* const designedSpanKey = "designedSpan"; // left and width

// A text of several lines on one line: its lines, trimmed, joined by blanks.
QString oneLine(const QString& text) {
    if (!text.contains(u'\n')) return text;
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    return lines.join(u' ');
}

void drawFocusMarkAround(QWidget* control, const QRect& around) {
    QPainter painter(control);
    painter.setPen(control->palette().color(QPalette::Active, QPalette::Highlight));
    painter.drawRect(around.adjusted(0, 0, -1, -1));
}

// Whether two controls of one parent stand beside each other: their rows overlap.
bool beside(const QRect& one, const QRect& other) {
    return other.bottom() >= one.top() && other.top() <= one.bottom();
}

} // namespace

QString fittedCaption(const QString& text, const QFontMetrics& metrics, int room, bool keepEnd) {
    const QString line = oneLine(text);
    if (metrics.horizontalAdvance(line) <= room) return line;
    return metrics.elidedText(line, keepEnd ? Qt::ElideLeft : Qt::ElideRight, std::max(room, 0));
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
        if (other == control || other->isWindow() || other->isHidden() ||
            there.intersects(designed) || !beside(place, there))
            continue;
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
    const int width = std::min(fontMetrics().horizontalAdvance(oneLine(text)) + 1,
                               roomBeside(this, designedWidth, growsLeft));
    if (growsLeft)
        setGeometry(right - width + 1, y(), width, height());
    else
        resize(width, height());
}

QString TLabel::shownCaption() const {
    return fittedCaption(text(), fontMetrics(), contentsRect().width(), keepEnd);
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

namespace {

// Where a push button stands with its designed left and width; none for other controls.
QRect designedPlace(const QWidget* control) {
    const QVariant span = control->property(designedSpanKey);
    if (span.isNull()) return QRect();
    return QRect(span.toPoint().x(), control->y(), span.toPoint().y(), control->height());
}

void fitButton(TButton* button) {
    const QRect designed = designedPlace(button);
    const QWidget* parent = button->parentWidget();
    int left = buttonMargin;
    int right = parent->width() - buttonMargin;
    for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == button || other->isWindow() || other->isHidden()) continue;
        // Another push button grows as well: each may take half the gap between them.
        const QRect theirs = designedPlace(other);
        const bool grows = !theirs.isNull();
        const QRect there = grows ? theirs : other->geometry();
        if (there.intersects(designed) || !beside(designed, there)) continue;
        if (there.left() > designed.right())
            right = std::min(right, grows ? (designed.right() + there.left()) / 2 - gap / 2
                                          : there.left() - gap);
        else if (there.right() < designed.left())
            left = std::max(left, grows ? (there.right() + designed.left()) / 2 + gap / 2 + 1
                                        : there.right() + 1 + gap);
    }
    // The caption's width beyond its room at the designed size is what the button lacks.
    button->setGeometry(designed);
    const int lacking = button->fontMetrics().horizontalAdvance(oneLine(button->text())) + 1 -
                        button->captionRoom();
    if (lacking <= 0) return;
    const int width =
        std::max(designed.width(), std::min(designed.width() + lacking, right - left + 1));
    int x = designed.center().x() + 1 - width / 2;
    x = std::max(std::min(x, right + 1 - width), left);
    button->setGeometry(x, designed.y(), width, designed.height());
}

} // namespace

void fitButtons(const QList<TButton*>& buttons) {
    // Every button's designed place is known before any grows: it shares its gaps by them.
    for (TButton* button : buttons)
        if (button->property(designedSpanKey).isNull())
            button->setProperty(designedSpanKey, QPoint(button->x(), button->width()));
    for (TButton* button : buttons)
        fitButton(button);
}

void drawFocusMark(QWidget* control) {
    drawFocusMarkAround(control, control->rect());
}

void TCGauge::setProgress(int position) {
    setValue(std::clamp(position, minimum(), maximum()));
}

void TCGauge::paintEvent(QPaintEvent* event) {
    QProgressBar::paintEvent(event);
    if (hasFocus()) drawFocusMark(this);
}

void TToolButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (hasFocus()) drawFocusMark(this);
}

namespace {

class TTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTabBar::paintEvent(event);
        if (hasFocus() && currentIndex() >= 0) drawFocusMarkAround(this, tabRect(currentIndex()));
    }
};

} // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TTabBar(this));
}

QString TGroupBox::shownCaption() const {
    return fittedCaption(title(), QFontMetrics(font()), width() - 2 * groupCaptionIndent, false);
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
    // Over the frame the list has drawn.
    if (event->type() == QEvent::Paint && hasFocus()) drawFocusMark(this);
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
