#include "Controls.h"

#include <QPainter>

#include <algorithm>

TLabel::TLabel(QWidget* parent, Sizing sizing) : QLabel(parent), sizing(sizing) {
    setTextFormat(Qt::PlainText); // a file or product name is never markup
}

void TLabel::setCaption(const QString& text) {
    setText(text);
    if (sizing != Sizing::Auto) return;
    const int right = geometry().right();
    const int width = fontMetrics().horizontalAdvance(text) + 1;
    if (alignment() & Qt::AlignRight)
        setGeometry(right - width + 1, y(), width, height());
    else
        resize(width, height());
}

void fitCaption(QAbstractButton* option) {
    option->resize(std::max(option->width(), option->sizeHint().width()), option->height());
}

void TCGauge::setProgress(int position) {
    setValue(std::clamp(position, minimum(), maximum()));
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
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    painter.fillRect(caption, palette().color(state, QPalette::Window));
    painter.setPen(palette().color(state, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, title());
}
