#include "AppLocale.h"

#include <QStringList>

namespace quolva {

namespace {

QString replacedLanguage(const QString& code) {
    static const QHash<QString, QString> replacements{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return replacements.value(code, code);
}

QString replacedRegion(const QString& code) {
    static const QHash<QString, QString> replacements{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return replacements.value(code, code);
}

bool allLetters(const QString& text) {
    for (const QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return !text.isEmpty();
}

bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

QString titleCase(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1).toLower();
}

} // namespace

AppLocale::AppLocale(const QString& languageCode, const QString& scriptCode, const QString& countryCode)
    : m_language(replacedLanguage(languageCode.trimmed().toLower())),
      m_script(titleCase(scriptCode.trimmed())), m_country(replacedRegion(countryCode.trimmed().toUpper())) {}

AppLocale AppLocale::fromName(const QString& name) {
    // Both separators as one, without a regular expression (a library the start need not load).
    const QStringList parts = name.trimmed().replace(u'-', u'_').split(u'_');
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (script.isEmpty() && country.isEmpty() && part.size() == 4 && allLetters(part))
            script = part;
        else if (country.isEmpty() &&
                 ((part.size() == 2 && allLetters(part)) || (part.size() == 3 && allDigits(part))))
            country = part;
    }
    return AppLocale(parts.value(0), script, country);
}

AppLocale AppLocale::fromQLocale(const QLocale& locale) {
    const QString language = QLocale::languageToCode(locale.language());
    const QString country = locale.territory() == QLocale::AnyTerritory
                                ? QString()
                                : QLocale::territoryToCode(locale.territory());
    QString script;
    if (locale.script() != QLocale::AnyScript &&
        locale.script() != QLocale(locale.language(), locale.territory()).script())
        script = QLocale::scriptToCode(locale.script());
    return AppLocale(language, script, country);
}

QString AppLocale::toString() const {
    QString text = m_language;
    if (!m_script.isEmpty())
        text += u'_' + m_script;
    if (!m_country.isEmpty())
        text += u'_' + m_country;
    return text;
}

} // namespace quolva
