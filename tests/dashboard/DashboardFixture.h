#pragma once

// Shared pieces of the dashboard tests: a record of the toasts, the stored
// preferences a test starts from, and a dashboard table whose outside calls
// (configuration build, subscription refresh, update check, core, engine
// surroundings, exit) are fakes that record what they were asked.

#include "ConnectionConfig.h"
#include "DashboardServices.h"
#include "DashboardState.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "ServerList.h"
#include "ToastService.h"
#include "support/ToastWatch.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDateTime>
#include <QTest>
#include <QThread>
#include <nlohmann/json.hpp>

#include <memory>

namespace dashtest {

using namespace quolva;
using Json = nlohmann::ordered_json;

struct ToastEntry {
    ToastType type;
    QString text;
    int maxLines;
};

// Every toast shown, in order.
class ToastLog : public QObject {
public:
    ToastLog() {
        test::onEveryToast(this, [this](const ToastService& toast) {
            entries.append({ToastType(toast.typeIndex()), toast.text(), toast.maxLines()});
        });
    }
    QStringList texts() const {
        QStringList out;
        for (const ToastEntry& entry : entries)
            out << entry.text;
        return out;
    }
    bool contains(const QString& text) const { return texts().contains(text); }
    QList<ToastEntry> entries;
};

inline qint64 nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// A subscription info with a plan that runs 30 more days and 100 GiB, 11 MiB used.
inline Json planInfo() {
    return Json{{"plan", {{"id", 15}, {"name", "Premium"}}},
                {"user_id", 4711},
                {"expired_at", nowSeconds() + 30 * 86400},
                {"u", 1048576},
                {"d", 10485760},
                {"transfer_enable", 107374182400LL},
                {"subscribe_url", "https://127.0.0.1:1/api/v1/client/subscribe?token=t"}};
}

inline ServerEntry server(const QString& name, const QString& link,
                          const QString& flag = QStringLiteral("SG")) {
    ServerEntry entry;
    entry.flag = flag;
    entry.name = name;
    entry.data = link;
    return entry;
}

inline QList<ServerEntry> fiveServers() {
    QList<ServerEntry> list;
    for (int i = 1; i <= 5; ++i)
        list << server(QStringLiteral("Server %1").arg(i), QStringLiteral("vmess://link-%1").arg(i));
    return list;
}

inline void storeInfo(const std::optional<Json>& info) {
    const QString key = QString::fromLatin1(prefs::kSubscribeInfo);
    if (info)
        QVERIFY(QCoro::waitFor(setEncryptedString(key, QString::fromStdString(info->dump()))));
    else
        QVERIFY(QCoro::waitFor(PreferenceStore::instance()->remove(key)));
}

inline void storeInfoText(const QString& text) {
    QVERIFY(QCoro::waitFor(setEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo), text)));
}

// The stored state most tests start from: signed in, a plan, five servers, the
// first selected, pure proxy mode, no load balancing, no automatic connect.
inline void storeDefaults() {
    PreferenceStore* store = PreferenceStore::instance();
    QVERIFY(store);
    for (const char* key : {prefs::kIsAutoConnect, prefs::kTimeServer, prefs::kTimeConnected,
                            prefs::kLoadBalancingProfileIndex, prefs::kIsAutoUpdateServer})
        QVERIFY(QCoro::waitFor(store->remove(QString::fromLatin1(key))));
    QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true)));
    QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoadBalanced), false)));
    QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDataIndex), 0)));
    QVERIFY(QCoro::waitFor(
        setEncryptedString(QString::fromLatin1(prefs::kConnectionType), QStringLiteral("proxy"))));
    QVERIFY(QCoro::waitFor(saveServerList(fiveServers())));
    storeInfo(planInfo());
}

// What the fakes saw, and the switches that steer them.
struct Fakes {
    // The configuration build.
    struct Build {
        LoadBalancingStrategy strategy;
        bool loadBalanced;
        QStringList names;
        QStringList links;
    };
    QList<Build> builds;
    std::optional<QString> buildError; // the build fails with this message
    int skippedCount = 0;
    QStringList skippedMessages;
    int buildDelayMs = 0;

    // The engine's surroundings.
    QStringList startedConfigs;
    QString startError; // StartCore's answer
    int coreStops = 0;
    QString traffic = QStringLiteral("0,0");
    QStringList proxyCalls; // "set http socks" / "clear"
    int applyProxyDelayMs = 0;
    bool clearProxyHangs = false;

    // The subscription refresh.
    int fetches = 0;
    bool fetchAnswers = true;
    bool fetchExpiresSession = false;
    bool fetchThrows = false;
    bool fetchStoresServers = false; // stamps TIME_SERVER like a stored list
    std::optional<QList<ServerEntry>> fetchStoresList;
    std::optional<Json> fetchStoresInfo;
    int serverUpdates = 0;
    int updateChecks = 0;
    DashboardServices::BeforeInstall lastBeforeInstall;

    bool coreOk = true;
    QThread* coreLoadThread = nullptr; // where the core was bound
    QList<int> draws;                  // the random choices, in order; 0 when none is left
    QList<int> drawBounds;
    int quits = 0;
};

inline QCoro::Task<> pauseMs(int ms) {
    if (ms > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// The fakes' bodies take the record as a parameter, so it lives in each call's
// own frame, whatever happens to the table meanwhile.
inline QCoro::Task<ConfigBuildResult> fakeBuild(std::shared_ptr<Fakes> fakes, LoadBalancingStrategy strategy,
                                                bool loadBalanced, QStringList names, QStringList links) {
    fakes->builds.append({strategy, loadBalanced, names, links});
    co_await pauseMs(fakes->buildDelayMs);
    if (fakes->buildError)
        throw ConfigBuildError(*fakes->buildError);
    ConfigBuildResult result;
    result.configJson = QStringLiteral("{\"outbounds\":[]}");
    result.serverAddresses = {QStringLiteral("127.0.0.1")};
    result.loadBalanced = loadBalanced;
    result.skippedCount = fakes->skippedCount;
    result.skippedMessages = fakes->skippedMessages;
    co_return result;
}

inline QCoro::Task<bool> fakeFetch(std::shared_ptr<Fakes> fakes, ScreenContextPtr view,
                                   std::function<void()> onSessionExpired) {
    ++fakes->fetches;
    co_await pauseMs(10);
    if (fakes->fetchThrows)
        throw std::runtime_error("fetch broke");
    if (fakes->fetchExpiresSession) {
        if (onSessionExpired)
            onSessionExpired();
        co_return false;
    }
    if (fakes->fetchStoresInfo)
        co_await setEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo),
                                    QString::fromStdString(fakes->fetchStoresInfo->dump()));
    if (fakes->fetchStoresList)
        co_await saveServerList(*fakes->fetchStoresList);
    if (fakes->fetchStoresServers) {
        co_await saveServerUpdateTime(QDateTime::currentMSecsSinceEpoch() + fakes->fetches);
        if (view && view->mounted())
            view->markRefreshedNow();
    }
    co_return fakes->fetchAnswers;
}

inline QCoro::Task<SubscriptionFetchResult> fakeServerUpdate(std::shared_ptr<Fakes> fakes) {
    ++fakes->serverUpdates;
    co_return SubscriptionFetchResult{QStringLiteral("content"), QStringLiteral("ok")};
}

inline QCoro::Task<> fakeApplyProxy(std::shared_ptr<Fakes> fakes, QString http, QString socks) {
    fakes->proxyCalls << QStringLiteral("set ") + http + QLatin1Char(' ') + socks;
    co_await pauseMs(fakes->applyProxyDelayMs);
}

inline QCoro::Task<> fakeClearProxy(std::shared_ptr<Fakes> fakes) {
    fakes->proxyCalls << QStringLiteral("clear");
    // Hangs until the test lets it go, so that no stop is still pending when the tests end.
    while (fakes->clearProxyHangs)
        co_await pauseMs(20);
}

// The engine's surroundings with a fake core and desktop proxy.
inline VpnEnginePlatform fakeEnginePlatform(const std::shared_ptr<Fakes>& fakes) {
    VpnEnginePlatform platform = defaultVpnEnginePlatform();
    platform.pickFreePort = [](int preferred, const QList<int>&) { return preferred; };
    platform.startCore = [fakes](const QString& config) {
        fakes->startedConfigs << config;
        return fakes->startError;
    };
    platform.stopCore = [fakes] { ++fakes->coreStops; };
    platform.readTraffic = [fakes] { return fakes->traffic; };
    platform.trafficInterval = std::chrono::milliseconds(100);
    platform.applySystemProxy = [fakes](QString http, QString socks, EngineLog) {
        return fakeApplyProxy(fakes, std::move(http), std::move(socks));
    };
    platform.clearSystemProxy = [fakes] { return fakeClearProxy(fakes); };
    return platform;
}

// Installs fakes for everything the dashboard calls outside itself.
inline void installFakes(const std::shared_ptr<Fakes>& fakes) {
    resetDashboardServices();
    DashboardServices& services = dashboardServices();
    services.buildConfig = [fakes](LoadBalancingStrategy strategy, bool loadBalanced, bool, RoutingRuleSet,
                                   QStringList names, QStringList links) {
        return fakeBuild(fakes, strategy, loadBalanced, std::move(names), std::move(links));
    };
    services.fetchSubscription = [fakes](ScreenContextPtr view, std::function<void()> onSessionExpired) {
        return fakeFetch(fakes, std::move(view), std::move(onSessionExpired));
    };
    services.updateServers = [fakes](ScreenContextPtr) { return fakeServerUpdate(fakes); };
    services.checkAppUpdate = [fakes](DashboardServices::BeforeInstall beforeInstall) {
        ++fakes->updateChecks;
        fakes->lastBeforeInstall = std::move(beforeInstall);
    };
    services.initCore = [fakes] {
        fakes->coreLoadThread = QThread::currentThread();
        return fakes->coreOk;
    };
    services.randomIndex = [fakes](int n) {
        fakes->drawBounds << n;
        return fakes->draws.isEmpty() ? 0 : fakes->draws.takeFirst();
    };
    services.quitApp = [fakes] { ++fakes->quits; };
    services.enginePlatform = [fakes] { return fakeEnginePlatform(fakes); };
    services.serverListScreen = QUrl();
    services.planPurchaseSheet = QUrl();
}

} // namespace dashtest
