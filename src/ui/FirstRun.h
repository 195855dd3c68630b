#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace quolva {

enum class StartRoute { dashboard, login, languageChoice };

// Where the start screen goes: the dashboard when signed in on the web flow,
// else the sign-in screen once onboarded, else the language choice.
StartRoute decideStartRoute(bool onboarded, bool isLoginWeb);

// The locale that Continue sets for a language code: the first of en_US, vi_VN,
// zh_CN with that language, or vi_VN.
QString localeForLanguageChoice(const QString& code);

// The logic of the first-run screens. The settings model lives above this layer,
// so the app hands in how to read and set the app's language.
class FirstRun : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
public:
    static constexpr int kStartDelayMs = 500;

    static FirstRun* instance();
    static FirstRun* create(QQmlEngine*, QJSEngine*);

    using CurrentLocale = std::function<QString()>;        // "en", "vi", "zh" or empty
    using SetLocale = std::function<void(const QString&)>; // takes a language code
    void setLocaleHooks(CurrentLocale current, SetLocale set);

    // {code, name, secondLine} for vi, en, zh, in that order.
    static QVariantList languages();

    // The start screen: after its first frame and 500 ms, and only while it is
    // still shown, opens the route that decideStartRoute gives.
    Q_INVOKABLE void scheduleStartDecision(QQuickItem* startScreen);
    // The language choice's first selection: the settings model's language when it
    // is one of the three, else "vi".
    Q_INVOKABLE QString initialLanguageCode() const;
    // Continue: sets the app's language and puts the welcome screen in place of the choice.
    Q_INVOKABLE void confirmLanguage(const QString& code);
    // Both welcome buttons: stores ONBOARDED without waiting and opens "/login" in place.
    Q_INVOKABLE void markOnboardedAndGoToLogin();

Q_SIGNALS:
    void startDecided(int route);

private:
    FirstRun() = default;
    void decideNow(QPointer<QQuickItem> screen);

    CurrentLocale m_currentLocale;
    SetLocale m_setLocale;
};

} // namespace quolva
