#pragma once

// Where a view's pixels differ from their ground: the "ink" of a text or an icon in
// a grabbed window, for tests that check alignment and sharpness.

#include <QImage>
#include <QQuickItem>
#include <QRect>

namespace quolva::testing {

inline int colourDistance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The part of a window grab (in device pixels) that an item covers.
inline QRect deviceRectOf(const QQuickItem* item, const QImage& grab) {
    const qreal dpr = grab.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect(QPoint(qFloor(scene.left() * dpr), qFloor(scene.top() * dpr)),
                 QPoint(qCeil(scene.right() * dpr) - 1, qCeil(scene.bottom() * dpr) - 1))
        .intersected(grab.rect());
}

// The bounds of the pixels inside `area` that differ from `ground` by more than
// `threshold` (the sum of the channel differences); empty when there are none.
inline QRect inkBounds(const QImage& grab, const QRect& area, QRgb ground, int threshold = 60) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (colourDistance(grab.pixel(x, y), ground) > threshold)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The vertical centre of a rectangle of device pixels, in logical pixels.
inline qreal logicalCentreY(const QRect& deviceRect, qreal dpr) {
    return (deviceRect.top() + deviceRect.bottom() + 1) / 2.0 / dpr;
}

} // namespace quolva::testing
