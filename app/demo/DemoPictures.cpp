/*
 * Draws a simple picture for each demo product and saves it as a JPEG under the file name the
 * catalogue gives. The enabled and ethernet fields change the drawing, and korvalName labels it. A
 * QGuiApplication must exist first, since text is drawn.
 */
#include "DemoSet.h"

#include <QImage>
#include <QPainter>

namespace demo {
namespace {

// A controller front of 135 x 90 pixels, the size of the window's preview.
QImage productPicture(const DemoProduct& product) {
    QImage picture(135, 90, QImage::Format_RGB32);
    picture.fill(QColor(236, 238, 240));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 64, 70), 2));
    painter.setBrush(product.enabled ? QColor(190, 198, 206) : QColor(170, 170, 170));
    painter.drawRoundedRect(QRectF(12, 10, 111, 70), 6, 6);
    painter.setBrush(QColor(30, 70, 60));
    painter.drawRect(QRectF(22, 20, 58, 22));
    painter.setPen(Qt::NoPen);
    // Two by two: led 3 lands at x = 92 + 14 = 106 and y = 25 + 12 = 37; only led 0 is green.
    for (int led = 0; led < 4; ++led) {
        painter.setBrush(led == 0 ? QColor(40, 200, 60) : QColor(220, 160, 40));
        painter.drawEllipse(QPointF(92 + (led % 2) * 14, 25 + (led / 2) * 12), 3.5, 3.5);
    }
    if (product.ethernet) {
        painter.setBrush(QColor(40, 40, 40));
        painter.drawRect(QRectF(96, 54, 18, 14));
    }
    QFont font = painter.font();
    // Pixels, not points, so the label's size does not depend on the resolution.
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 30, 60));
    painter.drawText(QRectF(16, 50, 78, 24), Qt::AlignCenter,
                     QString::fromStdString(product.korvalName));
    return picture;
}

} // namespace

void writePictures(const std::filesystem::path& root) {
    const std::filesystem::path folder = root / "Images" / "Jpg";
    std::error_code ec;
    // The error is not looked at here; a missing folder makes save fail below.
    std::filesystem::create_directories(folder, ec);
    for (const DemoProduct& product : demoProducts()) {
        const std::filesystem::path path = folder / product.picture;
        if (!productPicture(product).save(QString::fromStdString(path.string()), "JPG", 90))
            fail("cannot write " + path.string());
    }
}

} // namespace demo
