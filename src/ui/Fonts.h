#pragma once

#include <QStringList>

class QQmlEngine;

namespace quolva {

// The folder the build copies the font files into: <exe dir>/share/fonts
// (QUOLVA_FONTS_DIR names another one).
QString appFontsDirectory();

// Loads BeVietnamPro and IBMPlexMono from the fonts folder and maps the family
// names the views use onto them, with a CJK fallback so Chinese shows. Returns
// the number of font files loaded.
int loadAppFonts();

// The same in two steps, for the app's start: loadStartFonts registers only the
// faces of the start screen (regular and medium) and maps the families;
// loadRemainingAppFonts, once that screen is shown, every other face. Each
// returns the number of files it loaded; a second call loads nothing.
int loadStartFonts();
int loadRemainingAppFonts();

// Prepares an engine for the app's QML modules (their qmldir files live in the
// resources under qrc:/<URI as path>/).
void prepareQmlEngine(QQmlEngine& engine);

} // namespace quolva
