#pragma once

// What the dashboard calls outside itself, in one replaceable table: the
// configuration builder, the subscription refresh, the app update check, the core
// initialisation, the engine's surroundings, the random choice, the app's exit and
// the screens of other areas. The defaults are the real ones; tests replace single
// members, and the app's route table hands in the pages of other areas.

#include "ConnectionConfig.h"
#include "SubscriptionFetch.h"
#include "VpnEngine.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace quolva {

struct DashboardServices {
    using BuildConfig = std::function<QCoro::Task<ConfigBuildResult>(
        LoadBalancingStrategy strategy, bool loadBalanced, bool optimize, RoutingRuleSet ruleSet,
        QStringList names, QStringList links)>;
    // fetchUserSubscription with the built-in endpoints and no status callback;
    // true when an answer was processed.
    using FetchSubscription =
        std::function<QCoro::Task<bool>(ScreenContextPtr view, std::function<void()> onSessionExpired)>;
    using UpdateServers = std::function<QCoro::Task<SubscriptionFetchResult>(ScreenContextPtr view)>;
    using BeforeInstall = std::function<QCoro::Task<>()>;
    // Decides at once whether to ask for an update; what follows runs on its own.
    using CheckAppUpdate = std::function<void(BeforeInstall onBeforeInstall)>;

    BuildConfig buildConfig;
    FetchSubscription fetchSubscription;
    UpdateServers updateServers;
    CheckAppUpdate checkAppUpdate;
    // Binds the core library and prepares its environment; false on any failure.
    std::function<bool()> initCore;
    // The surroundings of each new engine.
    std::function<VpnEnginePlatform()> enginePlatform;
    // A uniformly random index below n (n >= 1).
    std::function<int(int n)> randomIndex;
    // Lets the app exit after the exit listener has stopped the connection.
    std::function<void()> quitApp;

    // The pages of other areas, which the app registers: the servers screen
    // (initialIndex, balanceMode; closed with the chosen index) and the plan purchase
    // sheet. An empty URL logs a critical error and opens the unknown-error message.
    QUrl serverListScreen;
    QUrl planPurchaseSheet;

    std::chrono::milliseconds ipCheckDelay{2000};
    std::chrono::milliseconds cooldown{2000};
    std::chrono::milliseconds minimumRefresh{700};
    std::chrono::milliseconds refreshInterval{300000};
    std::chrono::milliseconds exitStopLimit{10000};
    std::chrono::milliseconds tickInterval{1000};
};

// The table the dashboards of this process use; read when a dashboard is created
// and at each call.
DashboardServices& dashboardServices();
DashboardServices defaultDashboardServices();
// Restores the defaults (tests).
void resetDashboardServices();

// The title and message of the page shown in place of a screen missing from the table
// above. The app registers every screen, so this is a programming error: it is logged as
// critical.
struct MissingScreenTexts {
    QString title;
    QString message;
};
MissingScreenTexts missingScreenTexts(const char* screen);

} // namespace quolva
