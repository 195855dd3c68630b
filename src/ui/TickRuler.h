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
// With a stroke width the row is laid out on the width less one stroke, so that the
// first and last ticks are drawn whole rather than half outside the strip.
std::vector<RulerTick> rulerTicks(double width, double spacing = 8.0, double stroke = 0.0);

struct RulerColours {
    QColor major;
    QColor minor;
};

// The tick colours on the theme's page. Light: #D41835 at 55 % (major) and 26 %
// (minor). Dark: those would be 1.7:1 and 1.2:1 on the navy page, so the ticks keep
// the brand red's hue at full strength, minor 3:1 at least, major lighter still.
RulerColours rulerTickColours(bool dark);

// The brand's tick ruler: spacing 8, major ticks the full height, minor ticks the
// lower half, in the colours of the current theme.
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
    // Major ticks stand out from the minor ones by this contrast in the dark theme.
    static constexpr double kDarkMajorContrast = 4.5;
};

} // namespace quolva
