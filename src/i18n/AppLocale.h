#pragma once

#include <QLocale>
#include <QString>

namespace quolva {

// A locale as the app sees it: a language code, an optional script code and an optional
// region code. Deprecated subtags are replaced when the codes are read ("iw" becomes "he",
// "in" becomes "id", region "BU" becomes "MM" and so on), so every comparison sees the
// current codes.
class AppLocale {
public:
    AppLocale() = default;
    explicit AppLocale(const QString& languageCode, const QString& scriptCode = {},
                       const QString& countryCode = {});

    // Reads "zh_Hant_TW", "vi-VN", "en" and the like. Parts that are neither a
    // script (four letters) nor a region (two letters or three digits) are ignored.
    static AppLocale fromName(const QString& name);
    // The codes of a Qt locale; the script only when it is not the usual one for
    // the language and region.
    static AppLocale fromQLocale(const QLocale& locale);

    QString languageCode() const { return m_language; }
    QString scriptCode() const { return m_script; }
    QString countryCode() const { return m_country; }

    // The language, then "_" and the script when present, then "_" and the region when present.
    QString toString() const;

    bool operator==(const AppLocale&) const = default;

private:
    QString m_language;
    QString m_script;
    QString m_country;
};

} // namespace quolva
