#pragma once

#include <QFont>
#include <QString>

namespace quolva {

// How far below the font's own baseline Qt draws the first line of `text`, in
// pixels (0 when it draws where the font says). A line takes the ascent of the
// tallest font it draws with: glyphs that come from a fallback with a taller ascent
// (Noto Sans CJK is 1.16 em, BeVietnamPro 1.0 em) push the whole line down while
// the box keeps the font's height, so Chinese sat 2-4 px below the centre of the
// icons and controls beside it.
qreal fallbackBaselineDrop(const QFont& font, const QString& text);

} // namespace quolva
