#include "AppStringsDelegate.h"

#include "MessageCatalog.h"

namespace quolva {

const QStringList& AppStringsDelegate::supportedLanguages() {
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("vi"), QStringLiteral("zh")};
    return languages;
}

bool AppStringsDelegate::isSupportedAppLocale(const AppLocale& locale) const {
    for (const QString& language : supportedLanguages()) {
        if (language == locale.languageCode())
            return true;
    }
    return false;
}

AppStrings AppStringsDelegate::loadAppStrings(const AppLocale& locale) const {
    const QString name = locale.countryCode().isEmpty() ? locale.languageCode() : locale.toString();
    const QString canonical = canonicalLocaleName(name);
    initializeLocaleMessages(canonical);
    setCurrentLocaleName(canonical);
    return AppStrings();
}

bool AppStringsDelegate::shouldReload(const AppStringsDelegate& previous) const {
    Q_UNUSED(previous);
    return false;
}

} // namespace quolva
