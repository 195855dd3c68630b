#include "DashboardServices.h"

#include "BackendEndpoints.h"
#include "CoreLibrary.h"
#include "SubscriptionInfoService.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace quolva {

QString missingScreenTitle(const QString& what) {
    return what;
}

QString missingScreenText(const QString& what) {
    return QStringLiteral("The %1 is not part of this build yet.").arg(what);
}

DashboardServices defaultDashboardServices() {
    DashboardServices services;
    services.buildConfig = buildConnectionConfig;
    services.fetchSubscription = [](ScreenContextPtr view,
                                    std::function<void()> onSessionExpired) -> QCoro::Task<bool> {
        SubscriptionInfoCallbacks callbacks;
        callbacks.onSessionExpired = std::move(onSessionExpired);
        co_return co_await fetchUserSubscription(defaultEndpoints(), std::move(view), std::move(callbacks));
    };
    services.updateServers = updateServersFromSubscription;
    // The app plugs in the update check (it lives in an area of its own).
    services.initCore = [] {
        try {
            initCore();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    services.enginePlatform = defaultVpnEnginePlatform;
    services.randomIndex = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    services.quitApp = [] { QCoreApplication::quit(); };
    return services;
}

DashboardServices& dashboardServices() {
    static DashboardServices services = defaultDashboardServices();
    return services;
}

void resetDashboardServices() {
    dashboardServices() = defaultDashboardServices();
}

} // namespace quolva
