#pragma once

#include <QColor>

#include <cstdint>

class QWidget;

// The class library's colour value: 0xBBGGRR.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline QColor toQColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The text colour of a label, button or edit.
void setFontColor(QWidget* widget, TColor colour);
// An opaque background in the colour.
void setBackgroundColor(QWidget* widget, TColor colour);
