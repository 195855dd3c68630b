#pragma once

#include "AppLocale.h"
#include "AppStrings.h"

#include <QStringList>

namespace quolva {

// Loads the app's strings for a locale: the first of the app's localisation delegates.
// Everything completes at once; the tables are part of the program.
class AppStringsDelegate {
public:
    // "en", "vi", "zh", in that order.
    static const QStringList& supportedLanguages();

    // True when the locale's language is one of the supported languages; the region
    // plays no part (zh_TW counts as supported, although it shows the English texts).
    bool isSupportedAppLocale(const AppLocale& locale) const;

    // Registers the locale's table when there is one, makes the locale's canonical name
    // the current locale name (also when there is no table) and returns new strings.
    AppStrings loadAppStrings(const AppLocale& locale) const;

    // An unchanged locale never reloads the strings.
    bool shouldReload(const AppStringsDelegate& previous) const;
};

} // namespace quolva
