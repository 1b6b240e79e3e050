/*
 * Paints the icons and the sector map in code at the moment they are asked for. Each icon function
 * hands its drawing steps to one shared helper, which replays them for several pixel sizes, so
 * their co-ordinates are canvas units and not pixels. The map is painted directly in pixels of the
 * requested size. Nothing is cached, so a caller should keep what it gets, and a QGuiApplication
 * must exist first, as QPixmap needs one.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace vessik::ui::glyphs {

namespace {

// Draws on a 16 x 16 canvas and scales it to the common icon sizes.
QIcon drawn(const std::function<void(QPainter&)>& paint) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At size 24 the factor is 1.5, so a shape 12 units wide covers 18 pixels.
        p.scale(size / 16.0, size / 16.0);
        paint(p);
        // Painting must be finished before the icon takes its copy of the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

QIcon save() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(20, 30, 80), 1));
        p.setBrush(QColor(60, 90, 180));
        // The half-unit offset puts the 1-unit pen on whole pixels at size 16: the left edge at
        // 1.5 covers 1 to 2.
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(QColor(235, 235, 240));
        p.drawRect(QRectF(4, 2, 8, 5));
        p.setBrush(QColor(30, 40, 70));
        p.drawRect(QRectF(4.5, 9.5, 7, 4));
    });
}

QIcon open() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(110, 80, 10), 1));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(QColor(250, 215, 110));
        p.drawPolygon(QPolygonF({QPointF(3, 7.5), QPointF(15, 7.5), QPointF(13, 13.5), QPointF(1.5, 13.5)}));
    });
}

QIcon addFlightGroup() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 140, 50));
        p.drawRect(QRectF(6.5, 2, 3, 12));
        p.drawRect(QRectF(2, 6.5, 12, 3));
    });
}

QIcon deleteFlightGroup() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 30, 30));
        p.drawRect(QRectF(2, 6.5, 12, 3));
    });
}

QIcon hyperWizard() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(20, 60, 140), 1.2));
        p.setBrush(QColor(120, 180, 255));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Even points lie on the outer radius, odd ones on the inner, 36 degrees apart. Point
            // 0 is the top tip at (8, 1); point 1 is a notch near (9.65, 5.73).
            const double r = i % 2 ? 2.8 : 7.0, a = M_PI / 5 * i - M_PI / 2;
            star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.drawPolygon(star);
    });
}

QIcon window() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 80));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setBrush(QColor(220, 220, 230));
        QPainterPath wing;
        wing.moveTo(8, 2.5);
        wing.lineTo(10, 9);
        wing.lineTo(14, 12);
        wing.lineTo(8, 11);
        wing.lineTo(2, 12);
        wing.lineTo(6, 9);
        wing.closeSubpath();
        p.drawPath(wing);
    });
}

QPixmap sectorPreview(int size) {
    QPixmap pm(size, size);
    pm.fill(QColor(0, 0, 40));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(60, 120, 220), QColor(200, 80, 60), QColor(70, 170, 90), QColor(200, 180, 60)};
    const double h = size / 2.0;
    for (int r = 0; r < 4; ++r) {
        // r % 2 is the column and r / 2 the row. With size 100, h is 50 and r = 3 gives a 46-pixel
        // square at (52, 52). A size of 8 or less leaves the cells no area.
        const QRectF cell((r % 2) * h + 2, (r / 2) * h + 2, h - 4, h - 4);
        p.setPen(QPen(colours[r], 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell);
        p.setBrush(colours[r]);
        p.drawEllipse(cell.center(), h / 8, h / 8);
    }
    return pm;
}

}  // namespace vessik::ui::glyphs
