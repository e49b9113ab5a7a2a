#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// A text in lines as wide as the control: broken between words where it can, and
// inside a word longer than a line (a path); each line centred, the lines centred
// in the control's height. A text taller than the control shows as many lines as
// fit, the last one cut with an ellipsis, and the whole text as its tool tip.
class TWrappedText : public QWidget {
public:
    explicit TWrappedText(QWidget* parent);
    void setText(const QString& text);
    QString text() const { return whole; }
    // The lines the whole text takes at a width, and the height they need.
    QStringList lines(int width) const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // The lines as drawn in the control as it is now.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A line's place in the whole text, its blanks at the break included.
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    QList<Span> spans(int width) const;
    QStringList texts(const QList<Span>& spans) const;

    QString whole;
};
