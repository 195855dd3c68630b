#pragma once

#include <QColor>

#include <vector>

namespace quolva {

// Contrast of a text colour on its ground as the WCAG ratio (1 to 21); a
// translucent text is first laid over the ground.
double contrastRatio(const QColor& text, const QColor& ground);

// The text colour itself when it reaches `minimum` on the ground, else the same
// hue and chroma at the nearest tone that does: darker on a light ground,
// lighter on a dark one.
QColor readableOn(const QColor& text, const QColor& ground, double minimum);

// Body text needs 4.5:1, text of 18 px and larger 3:1.
constexpr double kBodyTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;
// Graphics that carry meaning (rulers, outlines) need 3:1 against their ground.
constexpr double kGraphicContrast = 3.0;

struct ContrastPair {
    const char* name;
    QColor text;
    QColor ground;
    double minimum;
};

// Every text/ground pair of a theme's palette that the screens draw, and the
// graphics on those grounds that must stand out (3:1).
std::vector<ContrastPair> themeTextPairs(bool dark);

} // namespace quolva
