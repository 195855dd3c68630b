/*
 * Lays out evenly spaced ticks, picks their two colours for the theme and draws them. Positions
 * and colours are worked out again at each paint, so a repaint is enough to follow a new size or
 * theme.
 */
#include "TickRuler.h"

#include "Contrast.h"
#include "Theme.h"

#include <QPainter>
#include <cmath>

namespace quolva {

std::vector<RulerTick> rulerTicks(double width, double spacing, double stroke) {
    std::vector<RulerTick> ticks;
    const double laidOut = width - stroke;
    // Written as a negation so that a NaN width is refused too.
    if (!(laidOut >= 0) || spacing <= 0)
        return ticks;
    const int n = int(std::floor(laidOut / spacing));
    // Half the leftover goes to each end. Width 100, spacing 8, stroke 1.4: 98.6 is laid out, n is
    // 12, start is 2.6 / 2 + 0.7 = 2, and 13 ticks run from 2 to 98.
    const double start = (laidOut - spacing * n) / 2.0 + stroke / 2.0;
    ticks.reserve(size_t(n) + 1);
    for (int j = 0; j <= n; ++j)
        ticks.push_back({spacing * j + start, j % 5 == 0});
    return ticks;
}

RulerColours rulerTickColours(bool dark) {
    const QColor brandRed(0xd4, 0x18, 0x35);
    if (!dark) {
        QColor major(brandRed), minor(brandRed);
        major.setAlpha(TickRulerPainter::kMajorAlpha);
        minor.setAlpha(TickRulerPainter::kMinorAlpha);
        return {major, minor};
    }
    const QColor page = Palette(true).page;
    return {readableOn(brandRed, page, TickRulerPainter::kDarkMajorContrast),
            readableOn(brandRed, page, kGraphicContrast)};
}

TickRulerPainter::TickRulerPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // A size change and a theme change repaint; the spacing never changes.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
    // Passing this as context ends the connection with the item, which the Theme outlives.
    connect(Theme::instance(), &Theme::darkChanged, this, [this] { update(); });
}

void TickRulerPainter::paint(QPainter* painter) {
    const double h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    const RulerColours colours = rulerTickColours(Theme::instance()->dark());
    for (const auto& tick : rulerTicks(width(), kSpacing, kStroke)) {
        QPen pen(tick.major ? colours.major : colours.minor, kStroke, Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        painter->drawLine(QPointF(tick.x, tick.major ? 0.0 : h / 2.0), QPointF(tick.x, h));
    }
}

} // namespace quolva
