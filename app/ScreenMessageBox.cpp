#include "ScreenMessageBox.h"

#include "DesignFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QTextBoundaryFinder>

#include <algorithm>

void ScreenMessageBox::showEvent(QShowEvent* event) {
    // Qt sizes and places the box here; it is placed again once it fits.
    QMessageBox::showEvent(event);
    if (event->spontaneous()) return;
    fitScreen();
    adjustPosition(parentWidget());
}

bool ScreenMessageBox::event(QEvent* event) {
    if (event->type() != QEvent::LayoutRequest || !isVisible()) return QMessageBox::event(event);
    // Qt sizes a box again on every layout request, at half the screen's width;
    // a box shown at that size and then at its own would let the window manager
    // move it. Once the box has its own size, the dialog's handling alone.
    const bool handled = fittedWidth ? QDialog::event(event) : QMessageBox::event(event);
    fitScreen();
    return handled;
}

namespace {

constexpr QChar breakOpportunity(0x200B); // a zero-width space

// A label wraps only between words: a word wider than it (a long path) runs past
// its edge, cut without a mark, where Qt's box would break it anywhere. Such a
// word gets a break opportunity between its characters, so it wraps as the result
// window wraps it; its characters and every other word stay as written.
void breakWordsWiderThan(QLabel* label, int width) {
    if (width <= 0) return; // not laid out yet
    const QString text = label->text();
    QString broken;
    qsizetype start = 0;
    for (qsizetype end = 0; end <= text.size(); ++end) {
        if (end < text.size() && !text[end].isSpace() && text[end] != breakOpportunity) continue;
        const QString word = text.mid(start, end - start);
        if (label->fontMetrics().horizontalAdvance(word) <= width) {
            broken += word;
        } else {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            for (qsizetype from = 0, to = characters.toNextBoundary(); to > 0;
                 from = to, to = characters.toNextBoundary()) {
                if (from) broken += breakOpportunity;
                broken += word.mid(from, to - from);
            }
        }
        if (end < text.size()) broken += text[end];
        start = end + 1;
    }
    // Changed, the text is laid out again on the layout request that follows.
    if (broken != text) label->setText(broken);
}

} // namespace

void ScreenMessageBox::fitScreen() {
    const QScreen* display = screen();
    QLayout* boxLayout = layout();
    if (!display || !boxLayout) return;
    // The window system's frame is not known before the box is shown: a dialog's of the design.
    const QSize area = display->availableGeometry().size();
    const QSize room(dialogFrame.clientWidth(area.width()), dialogFrame.clientHeight(area.height()));
    auto* text = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (text) {
        boxLayout->activate();
        // The widest the label gets: its width now, or less where the box must narrow.
        const int textRoom = room.width() - text->x() - boxLayout->contentsMargins().right();
        breakWordsWiderThan(text, std::min(text->width(), textRoom));
    }
    if (width() <= room.width() && height() <= room.height()) return;
    if (text) text->setWordWrap(true);
    boxLayout->activate();
    const auto heightAt = [boxLayout](int width) { return boxLayout->totalHeightForWidth(width); };
    // The narrowest width, from Qt's own up to the room's, at which the text fits the room's height.
    int narrow = std::min(width(), room.width());
    int wide = room.width();
    if (heightAt(narrow) <= room.height()) {
        wide = narrow;
    } else {
        while (wide - narrow > 1) {
            const int middle = (narrow + wide) / 2;
            (heightAt(middle) <= room.height() ? wide : narrow) = middle;
        }
    }
    fittedWidth = wide;
    setFixedSize(wide, std::min(heightAt(wide), room.height()));
    // The size is set: the layout's requests it left behind would only undo it.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
}
