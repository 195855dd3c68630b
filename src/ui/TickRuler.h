#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quolva {

struct RulerTick {
    double x;
    bool major;
};

// The ticks of a ruler strip of the given width: every 8, centred, every fifth major.
std::vector<RulerTick> rulerTicks(double width, double spacing = 8.0);

// The brand's tick ruler: fixed colour #D41835 and spacing 8. Major ticks run the
// full height at 55 % opacity, minor ticks the lower half at 26 %.
class TickRulerPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TickRulerPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    static constexpr double kSpacing = 8.0;
    static constexpr int kMajorAlpha = 140; // round(0.55 * 255)
    static constexpr int kMinorAlpha = 66;  // round(0.26 * 255)
    static constexpr double kStroke = 1.4;
};

} // namespace quolva
