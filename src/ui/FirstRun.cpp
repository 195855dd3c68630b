/*
 * Takes the user from the start screen to the dashboard, the sign-in screen or the language
 * choice, and carries the later first-run steps out. The start screen hands itself to
 * scheduleStartDecision, which waits for a drawn frame and a delay, and decideNow then reads two
 * stored flags and navigates. From the language choice, confirmLanguage leads to the welcome
 * screen, whose buttons store the flag that makes the next start skip these steps. The locale
 * hooks must be set before the language functions can read or change the app's language; without
 * them navigation still works.
 */
#include "FirstRun.h"

#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace quolva {

StartRoute decideStartRoute(bool onboarded, bool isLoginWeb) {
    if (isLoginWeb)
        return StartRoute::dashboard;
    if (onboarded)
        return StartRoute::login;
    return StartRoute::languageChoice;
}

QString localeForLanguageChoice(const QString& code) {
    for (const char* locale : {"en_US", "vi_VN", "zh_CN"}) {
        const QString name = QString::fromLatin1(locale);
        if (name.section(QLatin1Char('_'), 0, 0) == code)
            return name;
    }
    return QStringLiteral("vi_VN");
}

FirstRun* FirstRun::instance() {
    static FirstRun* firstRun = new FirstRun;
    return firstRun;
}

FirstRun* FirstRun::create(QQmlEngine*, QJSEngine*) {
    FirstRun* firstRun = instance();
    // QML would otherwise take ownership and could delete the object with its engine, leaving the
    // static pointer in instance() dangling.
    QQmlEngine::setObjectOwnership(firstRun, QQmlEngine::CppOwnership);
    return firstRun;
}

void FirstRun::setLocaleHooks(CurrentLocale current, SetLocale set) {
    m_currentLocale = std::move(current);
    m_setLocale = std::move(set);
}

QVariantList FirstRun::languages() {
    const auto entry = [](const char* code, const QString& name, const QString& second) {
        return QVariantMap{{QStringLiteral("code"), QString::fromLatin1(code)},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("secondLine"), second}};
    };
    return {entry("vi", QStringLiteral("Tiếng Việt"), QStringLiteral("Vietnamese")),
            entry("en", QStringLiteral("English"), QStringLiteral("Tiếng Anh")),
            entry("zh", QStringLiteral("中文"), QStringLiteral("Tiếng Trung"))};
}

void FirstRun::scheduleStartDecision(QQuickItem* startScreen) {
    // The wait can outlast the page; a QPointer turns null when the item is deleted, and decideNow
    // tests for that.
    QPointer<QQuickItem> screen(startScreen);
    if (!screen)
        return;
    const auto afterFrame = [this, screen] {
        QTimer::singleShot(kStartDelayMs, this, [this, screen] { decideNow(screen); });
    };
    QQuickWindow* window = screen->window();
    if (!window) {
        // An item outside a window has no frame to wait for, so only the delay applies.
        afterFrame();
        return;
    }
    // The lambda must disconnect itself, but its handle exists only once connect has returned, so
    // both share one on the heap.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [connection, afterFrame] {
        // Without this, each later frame would start another timer and another decision.
        disconnect(*connection);
        afterFrame();
    });
    // Asks for a frame, since an idle scene might not swap one and the decision would never come.
    window->update();
}

void FirstRun::decideNow(QPointer<QQuickItem> screen) {
    // A start screen that is gone, or no longer the page on top, does nothing.
    if (!screen || Navigator::instance()->topPage() != screen.data())
        return;
    const bool onboarded = readBoolPref(QString::fromLatin1(prefs::kOnboarded), false);
    const bool isLoginWeb = readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), false);
    const StartRoute route = decideStartRoute(onboarded, isLoginWeb);
    // Listeners hear the route before the page changes.
    Q_EMIT startDecided(int(route));
    switch (route) {
    case StartRoute::dashboard:
        Navigator::instance()->goToDashboard();
        break;
    case StartRoute::login:
        Navigator::instance()->goToLogin(false);
        break;
    case StartRoute::languageChoice:
        Navigator::instance()->replacePage(QUrl(QStringLiteral("qrc:/Quolva/Ui/LanguagePickScreen.qml")));
        break;
    }
}

QString FirstRun::initialLanguageCode() const {
    const QString current = m_currentLocale ? m_currentLocale() : QString();
    // Region and case are dropped, so "zh_CN" and "ZH" both give "zh"; with no hook the code is
    // empty and the result is "vi".
    const QString code = current.section(QLatin1Char('_'), 0, 0).toLower();
    if (code == QLatin1String("vi") || code == QLatin1String("en") || code == QLatin1String("zh"))
        return code;
    return QStringLiteral("vi");
}

void FirstRun::confirmLanguage(const QString& code) {
    const QString locale = localeForLanguageChoice(code);
    if (m_setLocale)
        m_setLocale(locale.section(QLatin1Char('_'), 0, 0));
    Navigator::instance()->replacePage(QUrl(QStringLiteral("qrc:/Quolva/Ui/WelcomeScreen.qml")));
}

void FirstRun::markOnboardedAndGoToLogin() {
    // Without a store the flag is skipped, but the user still moves on.
    if (PreferenceStore::instance())
        setBoolPref(QString::fromLatin1(prefs::kOnboarded), true); // not awaited
    Navigator::instance()->goToLogin(false);
}

} // namespace quolva
