/*
 * Colours a widget by changing a copy of its palette and setting it back, so roles not named here
 * keep their colours.
 */
#include "TColor.h"

#include <QPalette>
#include <QWidget>

void setFontColor(QWidget* widget, TColor colour) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, toQColor(colour));
    widget->setPalette(palette);
}

void setBackgroundColor(QWidget* widget, TColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    palette.setColor(QPalette::Base, toQColor(colour));
    widget->setPalette(palette);
    // A plain child widget does not paint its Window colour otherwise.
    widget->setAutoFillBackground(true);
}
