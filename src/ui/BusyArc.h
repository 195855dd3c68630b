#pragma once

#include "DevicePixelPicture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A circular arc stroked with round ends in `color`, inset so that the stroke stays
// inside the item, painted with antialiasing at the device pixels it covers. The arc
// begins at `startAngle` and runs `sweepAngle` degrees, both clockwise from three
// o'clock; an animation that turns or grows it changes the angles and the arc is
// painted anew for the next frame (the picture is small, so that is cheap, and it
// stays on the pixel grid where a turned item would be filtered).
// The base is named in full so that the QML type registration finds it.
class BusyArc : public quolva::DevicePixelPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(qreal startAngle READ startAngle WRITE setStartAngle NOTIFY startAngleChanged)
    Q_PROPERTY(qreal sweepAngle READ sweepAngle WRITE setSweepAngle NOTIFY sweepAngleChanged)
public:
    explicit BusyArc(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal startAngle() const { return m_startAngle; }
    void setStartAngle(qreal degrees);
    qreal sweepAngle() const { return m_sweepAngle; }
    void setSweepAngle(qreal degrees);

    QImage render(const QSize& pixels) const override;

Q_SIGNALS:
    void colorChanged();
    void strokeWidthChanged();
    void startAngleChanged();
    void sweepAngleChanged();

private:
    QColor m_color = QColor(0xD4, 0x18, 0x35);
    qreal m_strokeWidth = 4;
    qreal m_startAngle = -90;
    qreal m_sweepAngle = 90;
};

} // namespace quolva
