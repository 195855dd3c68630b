#include "TextsBridge.h"

#include <QHash>
#include <QQmlEngine>

namespace quolva {

AppTextsStandIn* AppTextsStandIn::instance() {
    static AppTextsStandIn* texts = new AppTextsStandIn;
    return texts;
}

void AppTextsStandIn::setLocaleName(const QString& name) {
    if (name == m_localeName)
        return;
    m_localeName = name;
    Q_EMIT localeNameChanged();
}

QString AppTextsStandIn::text(const QString& key, const QVariantList& args) const {
    static const QHash<QString, QString> english = {
        {QStringLiteral("canChangeLater"), QStringLiteral("You can change this later in Settings")},
        {QStringLiteral("continueBtn"), QStringLiteral("Continue")},
        {QStringLiteral("selectLanguage"), QStringLiteral("Select Language")},
        {QStringLiteral("selectLanguageHint"), QStringLiteral("Choose your preferred language")},
        {QStringLiteral("welcomeBullet1"), QStringLiteral("No activity logs")},
        {QStringLiteral("welcomeBullet2"), QStringLiteral("High-speed international servers")},
        {QStringLiteral("welcomeBullet3"), QStringLiteral("One account, 5 devices")},
        {QStringLiteral("welcomeCreateAccount"), QStringLiteral("Create New Account")},
        {QStringLiteral("welcomeLogin"), QStringLiteral("Log In")},
        {QStringLiteral("welcomeSlogan"), QStringLiteral("Smooth · Stable · Blazing Fast")},
        {QStringLiteral("welcomeTerms"),
         QStringLiteral("By continuing, you agree to the Terms & Privacy Policy")},
        {QStringLiteral("close"), QStringLiteral("Close")},
        {QStringLiteral("sheetClose"), QStringLiteral("Close")},
        {QStringLiteral("loading"), QStringLiteral("Loading")},
    };
    Q_UNUSED(args);
    return english.value(key, key);
}

AppTextsStandIn* AppTextsForeign::create(QQmlEngine*, QJSEngine*) {
    AppTextsStandIn* texts = AppTextsStandIn::instance();
    QQmlEngine::setObjectOwnership(texts, QQmlEngine::CppOwnership);
    return texts;
}

void setAppTextsLanguage(const QString& languageCode) {
    QString name = QStringLiteral("vi_VN");
    if (languageCode == QLatin1String("en"))
        name = QStringLiteral("en_US");
    else if (languageCode == QLatin1String("zh"))
        name = QStringLiteral("zh_CN");
    AppTextsStandIn::instance()->setLocaleName(name);
}

} // namespace quolva
