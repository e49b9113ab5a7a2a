#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;
class QString;

// The path as it fits the width: whole when it fits, else cut in the middle of
// its folders, so that the file name stays whole (cut in its own middle only
// when it alone is too wide). Two files of one folder thus stay apart.
QString elidedPath(const QString& path, const QFontMetrics& metrics, int width);

// A list cell that shows a path as elidedPath cuts it for the cell's width.
class PathCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Public, so that the text a cell shows can be read where it is not drawn.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
