#pragma once

#include "AppLocale.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quolva {

// The app's texts for QML. One process-wide instance; `changed` fires whenever the
// current locale name changes (through loadLocale or any other load of the strings).
//
// A QML binding re-evaluates only when a property it reads changes, so bind through
// a property: `AppTexts.strings.close`, or `AppTexts.localeName, AppTexts.text("deviceCountLabel", [3])`.
class AppTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    // Key to text of every key without arguments, in the current locale.
    Q_PROPERTY(QVariantMap strings READ strings NOTIFY changed)

public:
    static AppTexts* instance();

    QString localeName() const;
    QVariantMap strings() const;

    // The current locale's text of the key made from the arguments; the English text when
    // the current table has no entry for it; the key itself when no table knows the key.
    Q_INVOKABLE QString text(const QString& key, const QVariantList& args = {}) const;
    // The English text of the key made from the arguments; empty for an unknown key.
    Q_INVOKABLE QString englishText(const QString& key, const QVariantList& args = {}) const;
    // True when the language of the named locale ("vi_VN", "zh-TW") is supported.
    Q_INVOKABLE bool isSupportedLocale(const QString& localeName) const;

    // Loads the strings of the named locale ("en_US", "vi_VN", "zh_CN"); emits changed
    // when the current locale name moves.
    Q_INVOKABLE void loadLocale(const QString& localeName);
    void loadLocale(const AppLocale& locale);

Q_SIGNALS:
    void changed();

private:
    AppTexts();

    mutable QVariantMap m_strings;
    mutable QString m_stringsKey; // the locale name and handle m_strings was made for
};

} // namespace quolva
