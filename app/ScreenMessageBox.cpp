#include "ScreenMessageBox.h"

#include "DesignFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>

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

void ScreenMessageBox::fitScreen() {
    const QScreen* display = screen();
    QLayout* boxLayout = layout();
    if (!display || !boxLayout) return;
    // The window system's frame is not known before the box is shown: a dialog's of the design.
    const QSize area = display->availableGeometry().size();
    const QSize room(dialogFrame.clientWidth(area.width()), dialogFrame.clientHeight(area.height()));
    if (width() <= room.width() && height() <= room.height()) return;
    if (auto* text = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) text->setWordWrap(true);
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
