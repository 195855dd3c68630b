/*
 * Hands the one AppTexts instance to QML and turns language codes into the locale it loads.
 */
#include "TextsBridge.h"

#include <QQmlEngine>

namespace quolva {

AppTexts* AppTextsForeign::create(QQmlEngine*, QJSEngine*) {
    AppTexts* texts = AppTexts::instance();
    // Otherwise the QML engine would own the object and delete it, though C++ uses it too.
    QQmlEngine::setObjectOwnership(texts, QQmlEngine::CppOwnership);
    return texts;
}

QString localeNameForLanguage(const QString& languageCode) {
    if (languageCode == QLatin1String("en"))
        return QStringLiteral("en_US");
    if (languageCode == QLatin1String("zh"))
        return QStringLiteral("zh_CN");
    return QStringLiteral("vi_VN");
}

void setAppTextsLanguage(const QString& languageCode) {
    AppTexts::instance()->loadLocale(localeNameForLanguage(languageCode));
}

} // namespace quolva
