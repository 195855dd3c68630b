#include "TextBaseline.h"

#include <QFontMetricsF>

namespace quolva {

qreal fallbackBaselineDrop(const QFont& font, const QString& text) {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    // boundingRect lays the text out as one line: its top is minus that line's ascent.
    const qreal lineAscent = -metrics.boundingRect(text).top();
    return qMax<qreal>(0, lineAscent - metrics.ascent());
}

} // namespace quolva
