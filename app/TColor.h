#pragma once

#include "app/core/ColorValue.h"

#include <QColor>

class QWidget;

inline QColor toQColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The text colour of a label, button or edit.
void setFontColor(QWidget* widget, TColor colour);
// An opaque background in the colour.
void setBackgroundColor(QWidget* widget, TColor colour);
