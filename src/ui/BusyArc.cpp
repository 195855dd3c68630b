#include "BusyArc.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace quolva {

BusyArc::BusyArc(QQuickItem* parent) : DevicePixelPicture(parent) {}

void BusyArc::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    pictureChanged();
}

void BusyArc::setStrokeWidth(qreal width) {
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    pictureChanged();
}

void BusyArc::setStartAngle(qreal degrees) {
    if (degrees == m_startAngle)
        return;
    m_startAngle = degrees;
    Q_EMIT startAngleChanged();
    pictureChanged();
}

void BusyArc::setSweepAngle(qreal degrees) {
    if (degrees == m_sweepAngle)
        return;
    m_sweepAngle = degrees;
    Q_EMIT sweepAngleChanged();
    pictureChanged();
}

QImage BusyArc::render(const QSize& pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const qreal stroke = m_strokeWidth;
    const QRectF ring =
        QRectF(0, 0, width(), height()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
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
