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

// For the app's start, made right after the application object: registers the start
// faces on a worker thread (the font database is thread-safe), so that reading the
// system's font configuration, most of the cost, overlaps the rest of the start.
// loadStartFonts then waits for it; so does the end of this object's life, which
// comes before the application object's.
class StartFontsLoading {
public:
    StartFontsLoading();
    ~StartFontsLoading();
    StartFontsLoading(const StartFontsLoading&) = delete;
    StartFontsLoading& operator=(const StartFontsLoading&) = delete;
};

// Prepares an engine for the app's QML modules (their qmldir files live in the
// resources under qrc:/<URI as path>/).
void prepareQmlEngine(QQmlEngine& engine);

} // namespace quolva
