#pragma once

#include <QMessageBox>

// A message box within its screen's available area. Qt wraps a box's text at
// half the screen's width, whatever the screen's height: on a small or highly
// scaled screen the box then runs past the screen's bottom and its text and
// buttons are cut. This one wraps wider, up to the screen's width, before it
// grows past the screen's height. A word wider than the text's place (a long
// path) breaks between its characters rather than running past the box's edge.
class ScreenMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitScreen();

    int fittedWidth = 0; // the box's own width once Qt's would not fit; 0 before
};
