/*
 * Connects the parts of the app at start: paths to their QML pages, and the dashboard to the pages
 * and the update check that it reaches through its services object. registerAppRoutes runs the
 * whole sequence, with the router created before the first route is registered. The dashboard's
 * services are shared state, which the last two functions write into.
 */
#include "AppRoutes.h"

#include "AppUpdateCheck.h"
#include "AppUpdateScreen.h"
#include "DashboardServices.h"
#include "WebPageRoute.h"

namespace quolva {

namespace {

// "/Quolva/Ui/StartScreen.qml" becomes qrc:/Quolva/Ui/StartScreen.qml, so the path has to begin
// with a slash.
QUrl resource(const char* path) {
    return QUrl(QStringLiteral("qrc:") + QLatin1String(path));
}

AppRoute screenRoute(const char* path, const char* page) {
    return {QString::fromLatin1(path), resource(page), {}};
}

} // namespace

QList<AppRoute> appRoutes() {
    return {
        screenRoute("/", "/Quolva/Ui/StartScreen.qml"),
        screenRoute("/dashboard", "/Quolva/Dashboard/DashboardScreen.qml"),
        screenRoute("/settings", "/Quolva/Account/AccountSettingsScreen.qml"),
        screenRoute("/about", "/Quolva/Account/AppInfoScreen.qml"),
        screenRoute("/login", "/Quolva/Account/LoginScreen.qml"),
        {QStringLiteral("/web-view"), resource("/Quolva/Ui/WebPageScreen.qml"), &serveWebPageRoute},
    };
}

AppPages appPages() {
    return {resource("/Quolva/Nodes/ServerListScreen.qml"),
            resource("/Quolva/Account/PlanPurchaseSheet.qml")};
}

void registerAppRoutes() {
    Navigator* nav = Navigator::instance();
    nav->createRouter();
    for (const AppRoute& route : appRoutes())
        nav->registerRoute(route.path, route.page, route.serve);
    registerAppPages();
    registerAppUpdateCheck();
}

void registerAppPages() {
    const AppPages pages = appPages();
    DashboardServices& services = dashboardServices();
    services.serverListScreen = pages.serverListScreen;
    services.planPurchaseSheet = pages.planPurchaseSheet;
}

// Only stores the callbacks; no update check runs here.
void registerAppUpdateCheck() {
    dashboardServices().checkAppUpdate = [](DashboardServices::BeforeInstall onBeforeInstall) {
        checkAppUpdate(std::move(onBeforeInstall));
    };
    appUpdateCheckServices().openUpdateScreen = openAppUpdateScreen;
}

} // namespace quolva
