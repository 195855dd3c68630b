#include "AppTexts.h"

#include "AppStrings.h"
#include "AppStringsDelegate.h"
#include "MessageCatalog.h"

#include <QMetaObject>

namespace quolva {

AppTexts::AppTexts() {
    setLocaleChangeListener([this] {
        // Emitted on the object's own thread, whichever thread moved the locale.
        QMetaObject::invokeMethod(this, &AppTexts::changed, Qt::AutoConnection);
    });
}

AppTexts* AppTexts::instance() {
    // Never destroyed: QML engines and static objects may still reach it during shutdown.
    static AppTexts* const texts = new AppTexts;
    return texts;
}

QString AppTexts::localeName() const {
    return currentLocaleName();
}

QVariantMap AppTexts::strings() const {
    // Every binding that reads one text reads the whole map, so it is made once per locale.
    const QString cacheKey = currentLocaleName() + u'\n' + supportChannelHandle();
    if (cacheKey == m_stringsKey && !m_strings.isEmpty())
        return m_strings;
    QVariantMap map;
    const LocaleMessages* english = findLocaleMessages(QStringLiteral("en"));
    for (const QString& key : AppStrings::keys()) {
        const Message* message = english->message(key);
        if (message && message->argumentCount() == 0)
            map.insert(key, localizedMessage((*message)(), key));
    }
    m_strings = map;
    m_stringsKey = cacheKey;
    return m_strings;
}

QString AppTexts::text(const QString& key, const QVariantList& args) const {
    const QString english = quolva::englishText(key, args);
    if (english.isNull())
        return key;
    return localizedMessage(english, key, args);
}

QString AppTexts::englishText(const QString& key, const QVariantList& args) const {
    return quolva::englishText(key, args);
}

bool AppTexts::isSupportedLocale(const QString& localeName) const {
    return AppStringsDelegate().isSupportedAppLocale(AppLocale::fromName(localeName));
}

void AppTexts::loadLocale(const QString& localeName) {
    loadLocale(AppLocale::fromName(localeName));
}

void AppTexts::loadLocale(const AppLocale& locale) {
    AppStringsDelegate().loadAppStrings(locale);
}

} // namespace quolva
