/*
 * Fits a path into a pixel width by giving up the folders before the name, and applies this to
 * list cells. The delegate lets the base class fill the option first and then shortens only the
 * option's text, so the model keeps the full path.
 */
#include "PathCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

QString elidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    // The slash stays with the folders: "/a/b.txt" gives cut 3, folders "/a/" and name "b.txt".
    const qsizetype cut = path.lastIndexOf(u'/') + 1; // 0 when there is no folder
    const QString name = path.mid(cut);
    const QString ellipsis(QChar(0x2026));
    if (cut == 0 || metrics.horizontalAdvance(ellipsis + name) > width)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    const QString folders = metrics.elidedText(path.left(cut), Qt::ElideMiddle,
                                               width - metrics.horizontalAdvance(name));
    const QString shown = (folders.isEmpty() ? ellipsis : folders) + name;
    // The joined text is measured again; the fallback of ellipsis and name is known to fit from
    // the test above.
    return metrics.horizontalAdvance(shown) <= width ? shown : ellipsis + name;
}

void PathCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->rect.width() <= 0) return; // a size asked for: the whole text
    // The style keeps this margin on either side of a cell's text.
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    const int margin =
        style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    option->text = elidedPath(option->text, option->fontMetrics, option->rect.width() - 2 * margin);
}
