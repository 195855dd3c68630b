/*
 * Draws the arc into an image for the base class, whose updatePaintNode calls render with the size
 * in device pixels; the setters pass their member and signal to the base's setPictureInput.
 */
#include "BusyArc.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace quolva {

BusyArc::BusyArc(QQuickItem* parent) : DevicePixelPicture(parent) {}

void BusyArc::setColor(const QColor& color) {
    setPictureInput(m_color, color, &BusyArc::colorChanged);
}

void BusyArc::setStrokeWidth(qreal width) {
    setPictureInput(m_strokeWidth, width, &BusyArc::strokeWidthChanged);
}

void BusyArc::setStartAngle(qreal degrees) {
    setPictureInput(m_startAngle, degrees, &BusyArc::startAngleChanged);
}

void BusyArc::setSweepAngle(qreal degrees) {
    setPictureInput(m_sweepAngle, degrees, &BusyArc::sweepAngleChanged);
}

QImage BusyArc::render(const QSize& pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const qreal stroke = m_strokeWidth;
    // Half the stroke falls outside the path, so a 40 wide item with stroke 4 gets a ring from 2
    // to 38.
    const QRectF ring =
        QRectF(0, 0, width(), height()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // `!(stroke > 0)` also turns away NaN, and the empty ring test catches the zero sizes that the
    // scale below would divide by.
    if (m_color.alpha() == 0 || !(stroke > 0) || ring.isEmpty() || !std::isfinite(m_startAngle) ||
        !std::isfinite(m_sweepAngle))
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels.width() / width(), pixels.height() / height());
    painter.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
    // QPainter counts sixteenths of a degree, anticlockwise.
    const auto sixteenths = [](qreal degrees) { return qRound(std::fmod(degrees, 360.0) * -16); };
    painter.drawArc(ring, sixteenths(m_startAngle), sixteenths(qBound<qreal>(-360, m_sweepAngle, 360)));
    return image;
}

} // namespace quolva
