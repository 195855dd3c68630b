/*
 * Takes a connect press from its checks through the configuration build to the engine keeper, and
 * keeps the flags that block or end an attempt. start must come first, since it creates the keeper
 * and begins loading the core. toggleConnection either stops a running connection or picks the
 * servers and passes them to buildConfigAndStart, which hands the result to the keeper. The
 * engine's reports come back through onStateReport, which ends the attempt and starts the
 * cooldown. Each wait lets the page or the user change things, so state is checked again
 * afterwards.
 */
#include "ConnectFlow.h"

#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "DashboardPresenter.h"
#include "DashboardServices.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "StoredSettings.h"
#include "SubscriptionInfo.h"
#include "ToastService.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

namespace quolva {

ConnectFlow::ConnectFlow(DashboardPage& page) : m_page(page) {
    m_cooldownTimer.setSingleShot(true);
    connect(&m_cooldownTimer, &QTimer::timeout, this, [this] {
        if (m_page.isMounted())
            m_page.setStateIfMounted([this] { m_cooldown = false; });
    });
}

void ConnectFlow::start(VpnEngine::StatusCallback onStatus, VpnEngine::LogCallback onLog) {
    const DashboardServices& services = dashboardServices();
    std::function<bool()> initCore = services.initCore;
    if (!initCore)
        initCore = [] { return false; };
    m_coreLoad = QtConcurrent::run(std::move(initCore));
    m_keeper = new DashboardEngineKeeper(std::move(onStatus), std::move(onLog), services.enginePlatform,
                                         services.quitApp, services.exitStopLimit);
}

QCoro::Task<bool> ConnectFlow::coreReady() const {
    // A flow that was never started has an empty, cancelled future.
    if (m_coreLoad.isCanceled())
        co_return false;
    // A local copy shares the same result, so nothing after the wait touches the flow, which may
    // have gone by then.
    QFuture<bool> load = m_coreLoad;
    const bool ready = co_await load;
    co_return ready;
}

void ConnectFlow::release() {
    m_cooldownTimer.stop();
    // The page owns the connection: leaving it stops what runs.
    if (m_keeper)
        m_keeper->release();
    // Only the pointer is dropped; the keeper deletes itself, if need be after stopping its
    // engine.
    m_keeper = nullptr;
}

void ConnectFlow::markStoppedByUser() {
    // This flag also halts an automatic attempt already under way, which tests it again before the
    // build and before the start. A manual press ignores it.
    m_userStopped = true;
    m_autoConnectDone = true;
}

VpnEngine* ConnectFlow::engine() {
    return m_keeper ? m_keeper->engine() : nullptr;
}

int ConnectFlow::engineSocksPort() const {
    // hasEngine is asked first because engine() would create an engine just to read its port.
    return m_keeper && m_keeper->hasEngine() ? m_keeper->engine()->socksPort() : 10809;
}

void ConnectFlow::onStateReport(std::optional<ConnectionState> previous, ConnectionState state) {
    if (state == ConnectionState::disconnected && previous == ConnectionState::connected)
        startReconnectCooldown();
    if (m_connecting) {
        // A disconnected report during an attempt means that it came to nothing, so the remembered
        // build goes too.
        if (state == ConnectionState::disconnected)
            forgetConnectedBuild();
        m_page.setStateIfMounted([this] { m_connecting = false; });
    }
}

void ConnectFlow::startReconnectCooldown() {
    m_cooldownTimer.stop();
    m_page.setStateIfMounted([this] { m_cooldown = true; });
    m_cooldownTimer.setInterval(dashboardServices().cooldown);
    m_cooldownTimer.start();
}

void ConnectFlow::forgetConnectedBuild() {
    m_connectedLoadBalanced.reset();
    m_connectedProfileIndex.reset();
    m_connectedEntry.reset();
}

QCoro::Task<bool> ConnectFlow::toggleConnection(bool autoConnect, ServerSelection selection,
                                                ConnectSettings settings) {
    const AppStrings strings;
    if (autoConnect && m_userStopped)
        co_return false;
    if (m_cooldown) {
        if (!autoConnect)
            showToast(ToastType::info, strings.homePleaseWait2s());
        co_return false;
    }
    if (m_connecting)
        co_return false;
    if (m_page.connectionState() == ConnectionState::connected) {
        // An automatic attempt must not switch off a connection that already runs.
        if (autoConnect)
            co_return false;
        // Marked before the stop is awaited, so that an automatic attempt running in between
        // already sees it.
        markStoppedByUser();
        if (m_keeper)
            co_await m_keeper->stop();
        co_return true;
    }

    const bool lb = settings.loadBalanced;
    const LoadBalancingProfile profile = loadBalancingProfileAt(readLoadBalanceProfile());
    const std::optional<QList<ServerEntry>>& servers = selection.servers;
    std::optional<QList<ServerEntry>> group;
    // Load balancing uses the stored list, not the servers in the selection.
    if (lb)
        group = loadServerList();
    const qsizetype n = lb ? group->size() : (servers ? servers->size() : 0);
    if (n == 0)
        co_return false;

    std::optional<ServerEntry> entry;
    if (!lb) {
        // A negative index asks for a random server. The draw is clamped to the list: with 3
        // servers, a draw of 5 takes index 2. Without a random source the first server is used.
        // The list is known to exist here, because n would be 0 otherwise.
        if (selection.selectedIndex && *selection.selectedIndex < 0) {
            const auto& random = dashboardServices().randomIndex;
            const int drawn = random ? random(int(n)) : 0;
            entry = servers->at(std::clamp<qsizetype>(drawn, 0, n - 1));
        } else {
            entry = currentServerEntry(selection.selectedIndex, servers);
        }
    }

    const SubscriptionVerdict verdict = canConnectFromStoredSubscription();
    if (verdict == SubscriptionVerdict::noSubscription) {
        showToast(ToastType::info, strings.homeNoSubscription());
        co_return false;
    }
    if (verdict == SubscriptionVerdict::expired) {
        showToast(ToastType::info, strings.homeSubscriptionExpired());
        co_return false;
    }
    // Used-up data only brings a warning; the connect goes on.
    if (isDataExhausted())
        showToast(ToastType::info, strings.homeDataExhaustedWarning());

    // Connected was handled above, so this turns away the states in between.
    if (m_page.connectionState() != ConnectionState::disconnected || (autoConnect && m_userStopped))
        co_return false;

    const QPointer<ConnectFlow> self(this);
    m_page.setStateIfMounted([this] { m_connecting = true; });
    // Recorded before the build, so that the accessors already answer while the connection is
    // starting. The entry comes from shownEntry and not from the server drawn above.
    m_connectedLoadBalanced = lb;
    m_connectedProfileIndex = lb ? std::optional<int>(profile.index) : std::nullopt;
    m_connectedEntry =
        lb ? std::nullopt
           : std::optional<ServerEntry>(dashboardPresenter::shownEntry(false, profile, selection));
    if (lb)
        m_page.setStateIfMounted();
    const bool ok = co_await buildConfigAndStart(group, profile.strategy, autoConnect,
                                                 settings.optimizeRouting, settings.ruleSet, entry);
    // Success means only that the start was handed over, so m_connecting is left to onStateReport.
    // This branch uses no member, which is why it can come before the test of self.
    if (ok) {
        // Nothing reads it back; stored even when the page has gone.
        if (PreferenceStore::instance())
            setIntPref(QString::fromLatin1(prefs::kTimeConnected), QDateTime::currentMSecsSinceEpoch());
        co_return true;
    }
    if (!self)
        co_return false;
    // An attempt that ends before the engine is asked brings no report, so it is undone here.
    forgetConnectedBuild();
    m_page.setStateIfMounted([this] { m_connecting = false; });
    co_return false;
}

QCoro::Task<bool> ConnectFlow::buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                                   LoadBalancingStrategy strategy, bool autoConnect,
                                                   bool optimize, RoutingRuleSet ruleSet,
                                                   std::optional<ServerEntry> entry) {
    const AppStrings strings;
    if (autoConnect && m_userStopped)
        co_return false;

    // The two lists run in parallel: names[i] belongs to links[i], and a missing link stays as an
    // empty string to keep them aligned.
    QStringList links;
    QStringList names;
    if (!group) {
        const ServerEntry one = entry.value_or(ServerEntry{});
        links << one.data.value_or(QString()).trimmed();
        const QString name = one.name.value_or(QString()).trimmed();
        names << (name.isEmpty() ? strings.homeSelectedServer() : name);
    } else {
        for (qsizetype j = 0; j < group->size(); ++j) {
            const ServerEntry& item = group->at(j);
            links << item.data.value_or(QString()).trimmed();
            const QString name = item.name.value_or(QString()).trimmed();
            // Numbered from 1 by position in the whole group, so an unnamed second server gets the
            // label with 2 even when the first has a name.
            names << (name.isEmpty() ? strings.homeServerLabel() + QString::number(j + 1) : name);
        }
    }

    // Each co_await below may outlast the flow, so self is tested before a member is used again.
    // After the last one no member is needed.
    const QPointer<ConnectFlow> self(this);
    const auto build = dashboardServices().buildConfig;
    ConfigBuildResult result;
    std::optional<QString> failure;
    // Failures are only noted here, because the toast needs the page and self must be tested
    // first.
    try {
        result = co_await build(strategy, group.has_value(), optimize, ruleSet, names, links);
    } catch (const ConfigBuildError& error) {
        failure = unknownErrorWithDetail(error.message());
    } catch (const std::exception& error) {
        failure = unknownErrorWithDetail(QString::fromUtf8(error.what()));
    } catch (...) {
        failure = unknownErrorWithDetail(QStringLiteral("unknown failure"));
    }
    if (!self)
        co_return false;
    if (failure) {
        if (m_page.isMounted())
            showToast(ToastType::err, strings.homeConfigError() + *failure, 6000);
        co_return false;
    }
    if (result.skippedCount >= 1 && m_page.isMounted()) {
        // value(0) gives an empty text when servers were skipped without a message.
        showToast(ToastType::info,
                  strings.homeSkippedServers(result.skippedCount) + result.skippedMessages.value(0), 5000, 2);
    }
    // The core is bound before the engine may call it.
    co_await coreReady();
    if (!self)
        co_return false;
    // A page that has gone meanwhile starts nothing: no connection without an owner.
    if (m_page.connectionState() != ConnectionState::disconnected || (autoConnect && m_userStopped) ||
        !m_page.isMounted() || !m_keeper)
        co_return false;
    std::optional<QString> serverAddress;
    // Only a single-server connection has one address to name; a load-balanced one passes just the
    // list.
    if (!result.loadBalanced && !result.serverAddresses.isEmpty())
        serverAddress = result.serverAddresses.first();
    co_await m_keeper->start(result.configJson, readConnectionType(), serverAddress, result.serverAddresses);
    co_return true;
}

QCoro::Task<> ConnectFlow::stopEngineIfRunning() {
    // Testing running() first avoids stop(), which would create an engine if there were none.
    if (m_keeper && m_keeper->running())
        co_await m_keeper->stop();
}

QCoro::Task<> ConnectFlow::autoConnectIfEnabled(ServerSelection selection, ConnectSettings settings) {
    if (m_autoConnectDone || m_userStopped || !m_page.isMounted())
        co_return;
    // With the setting off, the attempt is not used up, and a later call reads the setting again.
    if (!readAutoConnect())
        co_return;
    // Set before the conditions and the wait: the one automatic attempt is spent even if no server
    // is there yet, and a second call during the connect returns at once.
    m_autoConnectDone = true;
    if (readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)) &&
        m_page.connectionState() == ConnectionState::disconnected && selection.servers &&
        !selection.servers->isEmpty())
        co_await toggleConnection(true, std::move(selection), std::move(settings));
}

} // namespace quolva
