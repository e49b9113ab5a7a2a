/*
 * Draws a text centred and wrapped to the widget's width, ending in an ellipsis when the height
 * cannot hold it all. Everything rests on spans, which wraps the text into ranges of the stored
 * string; the height, the lines drawn and the tool tip are all derived from it, so they agree on
 * the breaks. Nothing is cached: each request wraps again for the width it is given.
 */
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

QList<TWrappedText::Span> TWrappedText::spans(int width) const {
    QList<Span> all;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Spans index into whole, while a layout counts from its paragraph's start; this offset joins
    // the two. For "ab\n\ncd" the paragraphs start at 0, 3 and 4, each step counting the line
    // break that split removed.
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : whole.split(u'\n')) {
        // An empty paragraph is one empty line, as it is written.
        if (paragraph.isEmpty()) {
            all.push_back({paragraphStart, 0});
            paragraphStart += 1;
            continue;
        }
        // Laid out in the widget's font, which the painter starts with too, so the breaks found
        // here hold when drawn.
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A widget not yet given a width would pass 0; at least one pixel is used.
            line.setLineWidth(std::max(width, 1));
            all.push_back({paragraphStart + line.textStart(), line.textLength()});
        }
        layout.endLayout();
        paragraphStart += paragraph.size() + 1;
    }
    return all;
}

QStringList TWrappedText::texts(const QList<Span>& spans) const {
    QStringList all;
    for (const Span& span : spans)
        all.push_back(whole.mid(span.start, span.length).trimmed());
    return all;
}

QStringList TWrappedText::lines(int width) const {
    return texts(spans(width));
}

int TWrappedText::heightForWidth(int width) const {
    // An empty text still wraps to one empty line, so the height is never below one line.
    return static_cast<int>(lines(width).size()) * fontMetrics().lineSpacing();
}

QStringList TWrappedText::shownLines() const {
    const QList<Span> all = spans(width());
    QStringList shown = texts(all);
    // At least one line is shown however low the widget is, which also keeps the index fit - 1
    // below valid.
    const int fit = std::max(1, height() / fontMetrics().lineSpacing());
    if (all.size() <= fit) return shown;
    // The text on from the last line's start makes it too long: it ends in the
    // ellipsis. A line break there reads as a blank; a break inside a word adds none.
    const Span& next = all[fit];
    // With room for 2 lines, this joins the second line and the hidden third, cut from whole so
    // that the characters between them are kept.
    const QString last =
        whole.mid(all[fit - 1].start, next.start + next.length - all[fit - 1].start)
            .replace(u'\n', u' ')
            .trimmed();
    shown.resize(fit);
    shown.back() = fontMetrics().elidedText(last, Qt::ElideRight, width());
    return shown;
}

void TWrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QStringList shown = shownLines();
    const int spacing = fontMetrics().lineSpacing();
    // At height 50 and spacing 15, two lines start at (50 - 30) / 2 = 10; lines taller than the
    // widget start at its top.
    int top = std::max(0, (height() - static_cast<int>(shown.size()) * spacing) / 2);
    for (const QString& line : shown) {
        painter.drawText(QRect(0, top, width(), spacing), Qt::AlignHCenter | Qt::AlignVCenter,
                         line);
        top += spacing;
    }
}

bool TWrappedText::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The shown lines are split and trimmed, so they are compared with the full wrap at the
        // same width and not with whole.
        const bool cut = shownLines() != lines(width());
        if (showWholeCaption(this, event, whole, cut ? QString() : whole)) return true;
    }
    return QWidget::event(event);
}
