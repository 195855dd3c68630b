/*
 * Builds the table of outside calls with its real functions and keeps one copy for the process.
 * The dashboard reaches it through dashboardServices() and, as that gives a reference, a member
 * replaced there counts for later reads.
 */
#include "DashboardServices.h"

#include "AppStrings.h"
#include "BackendEndpoints.h"
#include "CoreLibrary.h"
#include "SubscriptionInfoService.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace quolva {

MissingScreenTexts missingScreenTexts(const char* screen) {
    qCritical("quolva: the dashboard has no %s registered; the app's routes should name one", screen);
    const AppStrings strings;
    return {strings.homeOpenFailed(), strings.errUnknown()};
}

DashboardServices defaultDashboardServices() {
    DashboardServices services;
    services.buildConfig = buildConnectionConfig;
    services.fetchSubscription = [](ScreenContextPtr view,
                                    std::function<void()> onSessionExpired) -> QCoro::Task<bool> {
        SubscriptionInfoCallbacks callbacks;
        callbacks.onSessionExpired = std::move(onSessionExpired);
        const bool fetched =
            co_await fetchUserSubscription(defaultEndpoints(), std::move(view), std::move(callbacks));
        co_return fetched;
    };
    services.updateServers = updateServersFromSubscription;
    // The app plugs in the update check (it lives in an area of its own).
    services.initCore = [] {
        // A standard exception becomes false here, so a caller gets an answer it can test.
        try {
            initCore();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    services.enginePlatform = defaultVpnEnginePlatform;
    // bounded(n) excludes n: for 3 it gives 0, 1 or 2.
    services.randomIndex = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    services.quitApp = [] { QCoreApplication::quit(); };
    return services;
}

DashboardServices& dashboardServices() {
    static DashboardServices services = defaultDashboardServices();
    return services;
}

void resetDashboardServices() {
    // Assigns into the same object, so references taken earlier stay valid and see the defaults.
    dashboardServices() = defaultDashboardServices();
}

} // namespace quolva
