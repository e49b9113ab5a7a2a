#include "WrappedText.h"

#include "Controls.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

TWrappedText::TWrappedText(QWidget* parent) : QWidget(parent) {}

void TWrappedText::setText(const QString& text) {
    whole = text;
    update();
}

QStringList TWrappedText::lines(int width) const {
    QStringList all;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : whole.split(u'\n')) {
        // An empty paragraph is one empty line, as it is written.
        if (paragraph.isEmpty()) {
            all.push_back(QString());
            continue;
        }
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            all.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return all;
}

int TWrappedText::heightForWidth(int width) const {
    return static_cast<int>(lines(width).size()) * fontMetrics().lineSpacing();
}

QStringList TWrappedText::shownLines() const {
    QStringList all = lines(width());
    const int fit = std::max(1, height() / fontMetrics().lineSpacing());
    if (all.size() <= fit) return all;
    // The next line joined on makes the last one too long: it ends in the ellipsis.
    const QString last = all[fit - 1] + u' ' + all[fit];
    all.resize(fit);
    all.back() = fontMetrics().elidedText(last, Qt::ElideRight, width());
    return all;
}

void TWrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QStringList shown = shownLines();
    const int spacing = fontMetrics().lineSpacing();
    int top = std::max(0, (height() - static_cast<int>(shown.size()) * spacing) / 2);
    for (const QString& line : shown) {
        painter.drawText(QRect(0, top, width(), spacing), Qt::AlignHCenter | Qt::AlignVCenter,
                         line);
        top += spacing;
    }
}

bool TWrappedText::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const bool cut = shownLines() != lines(width());
        if (showWholeCaption(this, event, whole, cut ? QString() : whole)) return true;
    }
    return QWidget::event(event);
}
