/*
 * Measures how well a text colour stands out from its ground and shifts its tone when it misses a
 * wanted ratio. contrastRatio flattens the text onto the ground before comparing luminances, and
 * readableOn repeats that measurement for each candidate tone. themeTextPairs only lists palette
 * colours with the minimum set for each, leaving the measuring to its caller.
 */
#include "Contrast.h"

#include "Hct.h"
#include "Theme.h"
#include "TickRuler.h"

#include <algorithm>

namespace quolva {

using color::Hct;
using color::linearized;

namespace {

double relativeLuminance(const QColor& c) {
    return (0.2126 * linearized(c.red()) + 0.7152 * linearized(c.green()) + 0.0722 * linearized(c.blue())) /
           100.0;
}

QColor laidOver(const QColor& text, const QColor& ground) {
    const double a = text.alphaF();
    if (a >= 1.0)
        return text;
    // Adding 0.5 rounds to the nearest value: black at alpha 128 over white gives 127. The
    // ground's own alpha is not looked at.
    const auto mix = [a](int top, int below) { return int(top * a + below * (1.0 - a) + 0.5); };
    return QColor(mix(text.red(), ground.red()), mix(text.green(), ground.green()),
                  mix(text.blue(), ground.blue()));
}

} // namespace

double contrastRatio(const QColor& text, const QColor& ground) {
    const double a = relativeLuminance(laidOver(text, ground));
    const double b = relativeLuminance(ground);
    // The lighter goes over the darker, so the ratio is at least 1: black on white is 1.05 / 0.05
    // = 21, equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& ground, double minimum) {
    if (contrastRatio(text, ground) >= minimum)
        return text;
    // On a ground of luminance L, white reaches 1.05 / (L + 0.05) and black (L + 0.05) / 0.05; the
    // two meet at L = 0.1791, both near 4.58.
    const Hct hct = Hct::fromArgb(text.rgba());
    // The luminance where black and white contrast alike with the ground.
    const bool darken = relativeLuminance(ground) > 0.1791;
    const double step = darken ? -0.5 : 0.5;
    for (double tone = hct.tone() + step; tone >= 0.0 && tone <= 100.0; tone += step) {
        const QColor candidate = QColor::fromRgba(Hct::from(hct.hue(), hct.chroma(), tone).argb());
        if (contrastRatio(candidate, ground) >= minimum)
            return candidate;
    }
    // Reached when no tone tried was enough. From tone 60.2 the steps down end at 0.2, so the
    // extreme itself is given here; on a mid-tone ground even that can stay below a minimum above
    // 4.58.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

std::vector<ContrastPair> themeTextPairs(bool dark) {
    const Palette p(dark);
    const QColor white(Qt::white);
    std::vector<ContrastPair> pairs = {
        {"text on page", p.text, p.page, kBodyTextContrast},
        {"text on card", p.text, p.card, kBodyTextContrast},
        {"secondary text on page", p.textSecondary, p.page, kBodyTextContrast},
        {"secondary text on card", p.textSecondary, p.card, kBodyTextContrast},
        {"message text on card", p.messageText, p.card, kBodyTextContrast},
        {"accent text on page", p.accent, p.page, kBodyTextContrast},
        {"accent text on card", p.accent, p.card, kBodyTextContrast},
        {"success text on page", p.successText(), p.page, kBodyTextContrast},
        {"success text on card", p.successText(), p.card, kBodyTextContrast},
        {"warning text on page", p.warningText(), p.page, kBodyTextContrast},
        {"warning text on card", p.warningText(), p.card, kBodyTextContrast},
        {"field hint on page", p.hintText(), p.page, kBodyTextContrast},
        {"field hint on card", p.hintText(), p.card, kBodyTextContrast},
        {"button label on brand red", white, p.brandRed, kBodyTextContrast},
    };
    // The light theme keeps the ruler's pale translucent ticks as drawn for it.
    if (dark) {
        const RulerColours ruler = rulerTickColours(true);
        pairs.push_back({"ruler minor tick on page", ruler.minor, p.page, kGraphicContrast});
        pairs.push_back(
            {"ruler major tick on page", ruler.major, p.page, TickRulerPainter::kDarkMajorContrast});
    }
    return pairs;
}

} // namespace quolva
