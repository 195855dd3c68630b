#include "AppFrame.h"

#include "DeploymentSettings.h"
#include "Fonts.h"
#include "MessageTable.h"
#include "ModalSudoPasswordPrompt.h"
#include "Navigator.h"
#include "PreferenceStore.h"
#include "WebPageRoute.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace quolva {

namespace {

QUrl screenOrPlaceholder(const QString& resource) {
    return QFile::exists(QLatin1Char(':') + resource) ? QUrl(QStringLiteral("qrc:") + resource) : QUrl();
}

} // namespace

void prepareWebEngine() {
    // The browser's sandbox cannot start as root; a normal user keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}

void registerAppRoutes() {
    Navigator* nav = Navigator::instance();
    nav->createRouter();
    nav->registerRoute(QStringLiteral("/"), QUrl(QStringLiteral("qrc:/Quolva/Ui/StartScreen.qml")));
    nav->registerRoute(QStringLiteral("/web-view"), QUrl(QStringLiteral("qrc:/Quolva/Ui/WebPageScreen.qml")),
                       &serveWebPageRoute);
    // Screens of later areas: their module's resource, once it is linked in.
    struct Later {
        const char* path;
        const char* resource;
        const char* screen;
    };
    const Later later[] = {
        {"/dashboard", "/Quolva/Dashboard/DashboardScreen.qml", "DashboardScreen"},
        {"/settings", "/Quolva/Account/AccountSettingsScreen.qml", "AccountSettingsScreen"},
        {"/about", "/Quolva/Account/AppInfoScreen.qml", "AppInfoScreen"},
        {"/login", "/Quolva/Account/LoginScreen.qml", "LoginScreen"},
    };
    for (const Later& route : later) {
        const QString path = QString::fromLatin1(route.path);
        const QUrl screen = screenOrPlaceholder(QString::fromLatin1(route.resource));
        if (!screen.isEmpty()) {
            nav->registerRoute(path, screen);
            continue;
        }
        const QString name = QString::fromLatin1(route.screen);
        nav->registerRoute(
            path, QUrl(QStringLiteral("qrc:/Quolva/App/MissingScreen.qml")),
            [path, name](const QUrlQuery&, const QVariant&) -> std::optional<QVariantMap> {
                return QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("screenName"), name}};
            });
    }
}

QCoro::Task<bool> startApp(QQmlApplicationEngine& engine) {
    PreferenceStore* store = co_await openPreferenceStore();
    if (!store) {
        qCritical("quolva: the preference store could not be opened");
        co_return false;
    }
    registerAppRoutes();
    setSupportChannelHandle(deployment().contactTelegramHandle);
    prepareQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Quolva/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        co_return false;
    // From now on the vpn connection type can ask for the sudo password.
    installSudoPasswordPrompt();
    // For the start-up benchmark: one line on stdout when the first frame is shown.
    if (qEnvironmentVariableIsSet("QUOLVA_REPORT_FIRST_FRAME")) {
        if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
                QObject::disconnect(*connection);
                std::fputs("quolva: first frame\n", stdout);
                std::fflush(stdout);
            });
        }
    }
    co_return true;
}

} // namespace quolva
