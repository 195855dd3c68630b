#include "DashboardState.h"

#include "ApiErrorMessages.h"
#include "AppSettingsModel.h"
#include "AppStrings.h"
#include "AppTexts.h"
#include "DashboardEngineKeeper.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "TimedWaits.h"

#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quolva {

namespace {

const QString kConnected = QStringLiteral("CONNECTED");
const QString kDisconnected = QStringLiteral("DISCONNECTED");
const QString kSeparator = QStringLiteral(" \u00B7 ");

// The page's context for the subscription refresh, which also stamps the page's model.
ScreenContextPtr viewOf(DashboardState* state) {
    return screenContextOf(
        state, [state] { return state->isMounted(); },
        [state] {
            if (state->model())
                state->model()->markRefreshedNow();
        });
}

// A function without arguments for a QML page that calls the named invokable of
// the target while it exists.
QJSValue jsCallback(QObject* context, QObject* target, const char* method) {
    QJSEngine* js = qjsEngine(context);
    if (!js)
        return QJSValue();
    QJSValue factory = js->evaluate(QStringLiteral("(function (target, method) { return function () { try { "
                                                   "if (target) target[method](); } catch (e) {} }; })"));
    return factory.call({js->newQObject(target), QString::fromLatin1(method)});
}

// The user text of a failed configuration build.
QString updateErrorMessage(const std::exception& error) {
    const AppStrings strings;
    const auto* build = dynamic_cast<const ConfigBuildError*>(&error);
    const QString detail = build ? build->message() : QString::fromUtf8(error.what());
    return withServerDetail(strings.errUnknown(), detail);
}

bool g_planDialogOpen = false;

QCoro::Task<> nothingToDo() {
    co_return;
}

} // namespace

DashboardStatus toDashboardStatus(const V2rayStatus& report) {
    DashboardStatus status;
    status.durationText = quolva::durationText(report.duration);
    status.totalUpload = report.totalUpload;
    status.totalDownload = report.totalDownload;
    status.stateName = connectionStateName(report.state).toUpper();
    return status;
}

DashboardState::DashboardState(QObject* parent) : QObject(parent) {
    m_ipCheckTimer.setSingleShot(true);
    m_cooldownTimer.setSingleShot(true);
    connect(&m_ipCheckTimer, &QTimer::timeout, this, [this] {
        if (m_mounted && m_status.stateName == m_ipCheckState)
            checkPublicIp(this, m_ipCheckState, m_ipCheckSerial);
    });
    connect(&m_cooldownTimer, &QTimer::timeout, this, [this] {
        if (m_mounted)
            setStateIfMounted([this] { m_cooldown = false; });
    });
    connect(&m_durationTicker, &QTimer::timeout, this, &DashboardState::tickDuration);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DashboardState::onRefreshTimer);
    // The page's texts follow the language.
    connect(AppTexts::instance(), &AppTexts::changed, this, &DashboardState::rebuild);
}

DashboardState::~DashboardState() {
    if (m_initialised && !m_disposed)
        disposeDashboard();
}

QObject* DashboardState::settingsObject() const {
    return m_settings.data();
}

void DashboardState::setSettingsObject(QObject* settings) {
    auto* model = qobject_cast<AppSettingsModel*>(settings);
    if (model == m_settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = model;
    // The page listens to the settings: a change rebuilds it.
    if (m_settings)
        connect(m_settings, &ViewModelBase::changed, this, &DashboardState::rebuild);
    Q_EMIT viewChanged();
}

void DashboardState::setModel(DashboardModel* model) {
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model && m_firstBuildDone)
        connect(m_model, &ViewModelBase::changed, this, &DashboardState::onModelChanged);
    Q_EMIT viewChanged();
}

DashboardState::SettingsSnapshot DashboardState::settingsSnapshot() const {
    SettingsSnapshot snapshot;
    if (m_settings) {
        snapshot.loadBalanced = m_settings->loadBalanced();
        snapshot.optimizeRouting = m_settings->optimizeRouting();
        snapshot.ruleSet = m_settings->routingRules();
    } else if (PreferenceStore::instance()) {
        snapshot.loadBalanced = readLoadBalanced();
        snapshot.optimizeRouting = readOptimizeRouting();
        snapshot.ruleSet = loadRoutingRules();
    }
    return snapshot;
}

VpnEngine* DashboardState::engine() {
    return m_keeper ? m_keeper->engine() : nullptr;
}

int DashboardState::engineSocksPort() const {
    return m_keeper && m_keeper->hasEngine() ? m_keeper->engine()->socksPort() : 10809;
}

// Lifecycle

void DashboardState::initDashboard(QQuickItem* page) {
    if (m_initialised)
        return;
    m_initialised = true;
    m_mounted = true;
    const DashboardServices& services = dashboardServices();

    // The app's settings model when the page runs in the app (AppSettings of
    // Quolva.Settings); without one the stored settings are read at each use.
    if (!m_settings) {
        if (QQmlEngine* engine = qmlEngine(this)) {
            const int settingsType = qmlTypeId("Quolva.Settings", 1, 0, "AppSettings");
            if (settingsType >= 0)
                setSettingsObject(engine->singletonInstance<QObject*>(settingsType));
        }
    }

    m_coreReady = services.initCore ? services.initCore() : false;

    const QPointer<DashboardState> self(this);
    m_keeper = new DashboardEngineKeeper(
        [self](const V2rayStatus& report) {
            if (self)
                self->onEngineStatus(report);
        },
        [self](const QString& line) {
            if (self)
                self->onEngineLog(line);
        },
        services.enginePlatform, services.quitApp, services.exitStopLimit);

    reloadServerSelection();
    m_durationTicker.setInterval(services.tickInterval);
    m_durationTicker.start();

    // After the page's first frame; at once for a page without a window.
    const auto startup = [self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->runDashboardStartup();
            });
    };
    const auto afterFrameOf = [this, startup](QQuickWindow* window) {
        connect(window, &QQuickWindow::frameSwapped, this, startup, Qt::SingleShotConnection);
        window->update();
    };
    if (page && page->window()) {
        afterFrameOf(page->window());
    } else if (page) {
        connect(
            page, &QQuickItem::windowChanged, this,
            [afterFrameOf](QQuickWindow* window) {
                if (window)
                    afterFrameOf(window);
            },
            Qt::SingleShotConnection);
    } else {
        startup();
    }

    // The first build.
    m_firstBuildDone = true;
    if (m_model) {
        connect(m_model, &ViewModelBase::changed, this, &DashboardState::onModelChanged);
        m_model->runIfRefreshed([self](qint64) {
            if (self)
                self->reloadServerSelection();
        });
    }
    evaluateBuild();
    Q_EMIT viewChanged();
    Q_EMIT statusChanged();
    Q_EMIT durationChanged();
}

void DashboardState::disposeDashboard() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_mounted = false;
    m_refreshTimer.stop();
    m_cooldownTimer.stop();
    m_ipCheckTimer.stop();
    ++m_ipCheckSerial; // a check in flight no longer writes
    m_durationTicker.stop();
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // The page owns the connection: leaving it stops what runs.
    if (m_keeper)
        m_keeper->release();
    m_keeper = nullptr;
}

void DashboardState::setStateIfMounted(const std::function<void()>& change) {
    if (!m_mounted)
        return;
    if (change)
        change();
    evaluateBuild();
    Q_EMIT viewChanged();
    Q_EMIT statusChanged();
    Q_EMIT durationChanged();
}

void DashboardState::rebuild() {
    setStateIfMounted();
}

void DashboardState::onModelChanged() {
    // The server list was stored anew while the page is shown: the page shows
    // (and connects with) the stored list, not the one it read before.
    reloadServerSelection();
}

void DashboardState::evaluateBuild() {
    m_usage = planUsage(readSubscribeInfo(), QDateTime::currentMSecsSinceEpoch());
    m_cachedServerCount = PreferenceStore::instance() ? int(loadServerList().size()) : 0;
    if (m_mounted && m_firstBuildDone && !m_usage.hasPlan && !m_buyFirstPrompted) {
        m_buyFirstPrompted = true;
        const QPointer<DashboardState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_mounted)
                self->promptBuyFirst();
        });
    }
}

// Engine reports

void DashboardState::onEngineStatus(const V2rayStatus& report) {
    const DashboardStatus status = toDashboardStatus(report);
    const QString previous = m_lastStateName;
    m_lastStateName = status.stateName;
    // The new status is in place before anything below notifies, so no view ever
    // sees the new flags with the old state.
    m_status = status;
    const bool stateChanged = status.stateName != previous;
    const bool settled = status.stateName == kConnected || status.stateName == kDisconnected;
    if (stateChanged && settled)
        schedulePublicIpCheck(status.stateName);
    if (status.stateName == kDisconnected && previous == kConnected)
        startReconnectCooldown();
    if (m_connecting && settled) {
        if (status.stateName == kDisconnected) {
            m_connectedLoadBalanced.reset();
            m_connectedProfileIndex.reset();
        }
        setStateIfMounted([this] { m_connecting = false; });
    }
    Q_EMIT statusChanged();
    if (stateChanged) {
        // The server card and the time cell read the state too.
        tickDuration();
        Q_EMIT durationChanged();
        if (m_mounted)
            Q_EMIT viewChanged();
    }
}

void DashboardState::onEngineLog(const QString& line) {
    const QString lower = line.toLower();
    if ((lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("failed"))) && m_mounted)
        toast(ToastType::err, line);
}

void DashboardState::tickDuration() {
    const QString text =
        m_status.stateName == kConnected ? m_status.durationText : QStringLiteral("00:00:00");
    if (text == m_durationText)
        return;
    m_durationText = text;
    Q_EMIT durationChanged();
}

void DashboardState::schedulePublicIpCheck(const QString& stateName) {
    m_ipCheckTimer.stop();
    ++m_ipCheckSerial;
    setStateIfMounted([this] {
        m_publicIp.reset();
        m_publicLocation.reset();
    });
    m_ipCheckState = stateName;
    m_ipCheckTimer.setInterval(dashboardServices().ipCheckDelay);
    m_ipCheckTimer.start();
}

void DashboardState::refreshPublicIp() {
    m_ipCheckTimer.stop();
    ++m_ipCheckSerial;
    checkPublicIp(this, m_status.stateName, m_ipCheckSerial);
}

void DashboardState::applyPublicIp(std::optional<QString> ip, std::optional<QString> location) {
    setStateIfMounted([this, &ip, &location] {
        m_publicIp = ip;
        m_publicLocation = location;
    });
}

void DashboardState::startReconnectCooldown() {
    m_cooldownTimer.stop();
    setStateIfMounted([this] { m_cooldown = true; });
    m_cooldownTimer.setInterval(dashboardServices().cooldown);
    m_cooldownTimer.start();
}

void DashboardState::toast(ToastType kind, const QString& text, int durationMs, int maxLines) const {
    showToast(kind, text, durationMs, maxLines);
}

// Connect and disconnect

void DashboardState::pressSwitch(bool newValue) {
    if (!newValue) {
        m_userStopped = true;
        m_autoConnectDone = true;
    }
    toggleConnection(false);
}

QCoro::Task<bool> DashboardState::toggleConnection(bool autoConnect) {
    const AppStrings strings;
    if (autoConnect && m_userStopped)
        co_return false;
    if (m_cooldown) {
        if (!autoConnect)
            toast(ToastType::info, strings.homePleaseWait2s());
        co_return false;
    }
    if (m_connecting)
        co_return false;
    if (m_status.stateName == kConnected) {
        if (autoConnect)
            co_return false;
        m_userStopped = true;
        m_autoConnectDone = true;
        if (m_keeper)
            co_await m_keeper->stop();
        co_return true;
    }
    if (m_status.stateName != kDisconnected)
        co_return false;

    const SettingsSnapshot settings = settingsSnapshot();
    const bool lb = settings.loadBalanced;
    const LoadBalancingProfile profile = loadBalancingProfileAt(readLoadBalanceProfile());
    std::optional<QList<ServerEntry>> group;
    if (lb)
        group = loadServerList();
    const qsizetype n = lb ? group->size() : (m_servers ? m_servers->size() : 0);
    if (n == 0)
        co_return false;

    std::optional<ServerEntry> entry;
    if (!lb) {
        if (m_selectedIndex && *m_selectedIndex < 0) {
            const auto& random = dashboardServices().randomIndex;
            const int drawn = random ? random(int(n)) : 0;
            entry = m_servers->at(std::clamp<qsizetype>(drawn, 0, n - 1));
        } else {
            entry = currentServerEntry(m_selectedIndex, m_servers);
        }
    }

    const SubscriptionVerdict verdict = canConnectFromStoredSubscription();
    if (verdict == SubscriptionVerdict::noSubscription) {
        toast(ToastType::info, strings.homeNoSubscription());
        co_return false;
    }
    if (verdict == SubscriptionVerdict::expired) {
        toast(ToastType::info, strings.homeSubscriptionExpired());
        co_return false;
    }
    if (isDataExhausted())
        toast(ToastType::info, strings.homeDataExhaustedWarning());

    if (m_status.stateName != kDisconnected || (autoConnect && m_userStopped))
        co_return false;

    const QPointer<DashboardState> self(this);
    setStateIfMounted([this] { m_connecting = true; });
    m_connectedLoadBalanced = lb;
    m_connectedProfileIndex = lb ? std::optional<int>(profile.index) : std::nullopt;
    if (lb)
        rebuild();
    const bool ok = co_await buildConfigAndStart(group, profile.strategy, autoConnect,
                                                 settings.optimizeRouting, settings.ruleSet, entry);
    if (ok) {
        // Nothing reads it back; stored even when the page has gone.
        if (PreferenceStore::instance())
            setIntPref(QString::fromLatin1(prefs::kTimeConnected), QDateTime::currentMSecsSinceEpoch());
        co_return true;
    }
    if (!self)
        co_return false;
    m_connectedLoadBalanced.reset();
    m_connectedProfileIndex.reset();
    setStateIfMounted([this] { m_connecting = false; });
    co_return false;
}

QCoro::Task<bool> DashboardState::buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                                      LoadBalancingStrategy strategy, bool autoConnect,
                                                      bool optimize, RoutingRuleSet ruleSet,
                                                      std::optional<ServerEntry> entry) {
    const AppStrings strings;
    if (autoConnect && m_userStopped)
        co_return false;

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
            names << (name.isEmpty() ? strings.homeServerLabel() + QString::number(j + 1) : name);
        }
    }

    const QPointer<DashboardState> self(this);
    const auto build = dashboardServices().buildConfig;
    ConfigBuildResult result;
    std::optional<QString> failure;
    try {
        result = co_await build(strategy, group.has_value(), optimize, ruleSet, names, links);
    } catch (const std::exception& error) {
        failure = updateErrorMessage(error);
    } catch (...) {
        failure = withServerDetail(strings.errUnknown(), QStringLiteral("unknown failure"));
    }
    if (!self)
        co_return false;
    if (failure) {
        if (m_mounted)
            toast(ToastType::err, strings.homeConfigError() + *failure, 6000);
        co_return false;
    }
    if (result.skippedCount >= 1 && m_mounted) {
        toast(ToastType::info,
              strings.homeSkippedServers(result.skippedCount) + result.skippedMessages.value(0), 5000, 2);
    }
    // A page that has gone meanwhile starts nothing: no connection without an owner.
    if (m_status.stateName != kDisconnected || (autoConnect && m_userStopped) || !m_mounted || !m_keeper)
        co_return false;
    std::optional<QString> serverAddress;
    if (!result.loadBalanced && !result.serverAddresses.isEmpty())
        serverAddress = result.serverAddresses.first();
    co_await m_keeper->start(result.configJson, readConnectionType(), serverAddress, result.serverAddresses);
    co_return true;
}

QCoro::Task<> DashboardState::stopEngineIfRunning() {
    if (m_keeper && m_keeper->running())
        co_await m_keeper->stop();
}

// Refresh

void DashboardState::pressRefresh() {
    const QPointer<DashboardState> self(this);
    manualRefresh().then([self](std::optional<bool> result) {
        if (self)
            Q_EMIT self->refreshFinished(result ? QVariant(*result) : QVariant());
    });
}

QCoro::Task<std::optional<bool>> DashboardState::manualRefresh() {
    const AppStrings strings;
    if (m_refreshBusy || m_connecting || m_cooldown) {
        toast(ToastType::info, strings.homePleaseWait());
        co_return std::nullopt;
    }
    const QPointer<DashboardState> self(this);
    m_refreshBusy = true;
    setStateIfMounted([this] { m_updating = true; });
    const std::optional<qint64> before = readIntPref(QString::fromLatin1(prefs::kTimeServer));
    const auto sessionExpired = std::make_shared<bool>(false);
    const DashboardServices& services = dashboardServices();

    std::optional<bool> outcome = false;
    bool failed = false;
    try {
        const std::function<void()> onExpired = [sessionExpired] { *sessionExpired = true; };
        const ScreenContextPtr view = viewOf(this);
        // The refreshing state shows for at least the minimum time.
        QCoro::Task<bool> fetch = services.fetchSubscription(view, onExpired);
        QCoro::Task<> pause = pauseAtLeast(services.minimumRefresh);
        const bool answered = co_await fetch;
        co_await pause;
        if (!self)
            co_return std::nullopt;
        if (!m_mounted) {
            outcome = std::nullopt;
        } else if (*sessionExpired) {
            expireSessionToLogin();
            outcome = false;
        } else if (!answered) {
            toast(ToastType::err, strings.homeRefreshFailed());
            outcome = false;
        } else {
            co_await reloadServerSelection();
            if (!self)
                co_return std::nullopt;
            if (!m_mounted) {
                outcome = std::nullopt;
            } else {
                const SubscriptionVerdict verdict = canConnectFromStoredSubscription();
                if (verdict == SubscriptionVerdict::noSubscription) {
                    toast(ToastType::info, strings.homeNoSubscription());
                    outcome = false;
                } else if (verdict == SubscriptionVerdict::expired) {
                    toast(ToastType::info, strings.homeSubscriptionExpired());
                    outcome = false;
                } else if (readIntPref(QString::fromLatin1(prefs::kTimeServer)) != before) {
                    toast(ToastType::info, strings.homeRefreshSuccess());
                    outcome = true;
                } else {
                    toast(ToastType::err, strings.homeRefreshServerFailed());
                    outcome = false;
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return std::nullopt;
    if (failed) {
        if (m_mounted)
            toast(ToastType::err, strings.homeRefreshFailed());
        outcome = false;
    }
    m_refreshBusy = false;
    m_updating = false;
    rebuild();
    co_return outcome;
}

QCoro::Task<> DashboardState::periodicRefresh() {
    if (m_refreshBusy || !m_mounted)
        co_return;
    const QPointer<DashboardState> self(this);
    m_refreshBusy = true;
    const DashboardServices& services = dashboardServices();
    try {
        const std::function<void()> onExpired = [self] {
            if (self && self->m_mounted)
                self->expireSessionToLogin();
        };
        co_await services.fetchSubscription(viewOf(this), onExpired);
        if (!self)
            co_return;
        rebuild();
        if (m_mounted && services.checkAppUpdate) {
            const DashboardServices::BeforeInstall beforeInstall = [self]() -> QCoro::Task<> {
                return self ? self->stopEngineIfRunning() : nothingToDo();
            };
            services.checkAppUpdate(beforeInstall);
        }
        if (readAutoUpdateServer() && !isServerListFresh()) {
            try {
                co_await services.updateServers(viewOf(this));
            } catch (...) {
                // The server update's failures are not shown.
            }
            if (!self)
                co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
    }
    // Every way out clears the flag, also the early one when the list is fresh.
    m_refreshBusy = false;
}

void DashboardState::expireSessionToLogin() {
    toast(ToastType::info, AppStrings().homeExpiredLoginAgain());
    saveIsLoginWeb(false);
    Navigator::instance()->goToLogin(false);
    // The page is on its way out from here: it shows, opens and starts nothing
    // more while the transition runs, and its connection stops.
    disposeDashboard();
}

void DashboardState::onRefreshTimer() {
    if (m_mounted && m_status.stateName == kDisconnected)
        periodicRefresh();
}

QCoro::Task<> DashboardState::reloadServerSelection() {
    setStateIfMounted([this] {
        m_selectedIndex = readSelectedServerIndex();
        m_servers = loadServerList();
    });
    co_return;
}

void DashboardState::reloadServerSelectionNow() {
    reloadServerSelection();
}

// Start-up

QCoro::Task<> DashboardState::autoConnectIfEnabled() {
    if (m_autoConnectDone || m_userStopped || !m_mounted)
        co_return;
    if (!readAutoConnect())
        co_return;
    m_autoConnectDone = true;
    if (readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)) && m_status.stateName == kDisconnected &&
        m_servers && !m_servers->isEmpty())
        co_await toggleConnection(true);
}

QCoro::Task<> DashboardState::runDashboardStartup() {
    if (!m_mounted)
        co_return;
    const QPointer<DashboardState> self(this);
    const bool coreOk = m_coreReady;
    refreshPublicIp();
    co_await periodicRefresh();
    if (!self || !m_mounted)
        co_return;
    co_await reloadServerSelection();
    if (!self || !m_mounted)
        co_return;
    if (coreOk) {
        co_await autoConnectIfEnabled();
        if (!self)
            co_return;
    }
    if (m_mounted) {
        m_refreshTimer.setInterval(dashboardServices().refreshInterval);
        m_refreshTimer.start();
    }
}

// Change server and the plan dialog

void DashboardState::pressChangeServer() {
    onChangeServerPressed();
}

QCoro::Task<> DashboardState::onChangeServerPressed() {
    const AppStrings strings;
    if (m_connecting || m_cooldown) {
        toast(ToastType::info, strings.homePleaseWait());
        co_return;
    }
    const bool wasConnected = m_status.stateName == kConnected;
    const bool balanceMode = effectiveLoadBalanced();
    if (wasConnected && !balanceMode) {
        toast(ToastType::info, strings.homeDisconnectFirst());
        co_return;
    }
    const int initialIndex = balanceMode ? effectiveProfile().index : m_selectedIndex.value_or(0);
    const QPointer<DashboardState> self(this);
    const QVariant chosen = co_await openServerList(initialIndex, balanceMode);
    if (!self || !m_mounted)
        co_return;
    bool isIndex = false;
    const int index = chosen.isValid() && !chosen.isNull() ? chosen.toInt(&isIndex) : 0;
    if (!isIndex)
        co_return;
    if (balanceMode) {
        rebuild();
        if (wasConnected)
            toast(ToastType::info, strings.homeNewModeApplied());
    } else {
        setStateIfMounted([this, index] { m_selectedIndex = index; });
    }
}

QCoro::Task<QVariant> DashboardState::openServerList(int initialIndex, bool balanceMode) {
    const QUrl screen = dashboardServices().serverListScreen;
    Navigator* nav = Navigator::instance();
    if (screen.isEmpty()) {
        co_await nav->showMessagePage(missingScreenTitle(QStringLiteral("Servers")),
                                      missingScreenText(QStringLiteral("servers screen")));
        co_return QVariant();
    }
    const QVariantMap properties{
        {QStringLiteral("initialIndex"), initialIndex},
        {QStringLiteral("balanceMode"), balanceMode},
        {QStringLiteral("selectedCallback"),
         QVariant::fromValue(jsCallback(this, this, "reloadServerSelectionNow"))},
    };
    co_return co_await nav->openPage(screen, properties);
}

void DashboardState::pressBuyMore() {
    showSingleDialog(this);
}

void DashboardState::promptBuyFirst() {
    toast(ToastType::info, AppStrings().homeBuyFirst());
    showSingleDialog(this);
}

bool DashboardState::planDialogOpen() {
    return g_planDialogOpen;
}

QCoro::Task<> DashboardState::showSingleDialog(QPointer<DashboardState> owner) {
    if (g_planDialogOpen)
        co_return;
    g_planDialogOpen = true;
    const QUrl sheet = dashboardServices().planPurchaseSheet;
    Navigator* nav = Navigator::instance();
    if (sheet.isEmpty() || !owner) {
        co_await nav->showMessagePage(missingScreenTitle(QStringLiteral("Plans")),
                                      missingScreenText(QStringLiteral("plan purchase sheet")));
    } else {
        const QVariantMap properties{
            {QStringLiteral("changedCallback"), QVariant::fromValue(jsCallback(owner, owner, "rebuild"))},
        };
        co_await nav->showModalPage(sheet, properties, Navigator::ModalKind::sheet);
    }
    g_planDialogOpen = false;
}

void DashboardState::openSettings() {
    Navigator::instance()->openSettings();
}

// The view's texts

QVariant DashboardState::connectedLoadBalancedValue() const {
    return m_connectedLoadBalanced ? QVariant(*m_connectedLoadBalanced) : QVariant();
}

QVariant DashboardState::connectedProfileIndexValue() const {
    return m_connectedProfileIndex ? QVariant(*m_connectedProfileIndex) : QVariant();
}

QString DashboardState::headline() const {
    const AppStrings strings;
    if (m_connecting)
        return strings.homeConnecting();
    if (m_cooldown)
        return strings.homePleaseWait();
    if (connected())
        return strings.connected();
    return strings.homeDisconnected();
}

QString DashboardState::ipLine() const {
    const AppStrings strings;
    const QString label = connected() ? strings.homeIpNew() : strings.homeIpReal();
    if (!m_publicIp)
        return label + kSeparator + strings.homeIpChecking();
    QString line = label + kSeparator + *m_publicIp;
    if (m_publicLocation)
        line += kSeparator + *m_publicLocation;
    return line;
}

QString DashboardState::timeText() const {
    return connected() ? m_durationText : QStringLiteral("00:00:00");
}

QString DashboardState::downloadText() const {
    return connected() ? formatBytes(double(m_status.totalDownload)) : QStringLiteral("--");
}

QString DashboardState::uploadText() const {
    return connected() ? formatBytes(double(m_status.totalUpload)) : QStringLiteral("--");
}

bool DashboardState::effectiveLoadBalanced() const {
    if (m_status.stateName != kDisconnected && m_connectedLoadBalanced)
        return *m_connectedLoadBalanced;
    if (m_settings)
        return m_settings->loadBalanced();
    return PreferenceStore::instance() ? readLoadBalanced() : false;
}

LoadBalancingProfile DashboardState::effectiveProfile() const {
    if (m_status.stateName != kDisconnected && effectiveLoadBalanced() && m_connectedProfileIndex)
        return loadBalancingProfileAt(*m_connectedProfileIndex);
    return loadBalancingProfileAt(PreferenceStore::instance() ? readLoadBalanceProfile() : 0);
}

ServerEntry DashboardState::shownEntry() const {
    if (effectiveLoadBalanced()) {
        const LoadBalancingProfile profile = effectiveProfile();
        ServerEntry entry;
        entry.flag = QString::fromLatin1(kAutoFlag);
        entry.name = profile.title;
        entry.info = profile.description;
        return entry;
    }
    return currentServerEntry(m_selectedIndex, m_servers);
}

QString DashboardState::serverFlag() const {
    return shownEntry().flag.value_or(QStringLiteral("VN"));
}

QString DashboardState::serverTitle() const {
    return shownEntry().name.value_or(QStringLiteral("Vietnam"));
}

QString DashboardState::serverSubtitle() const {
    const AppStrings strings;
    if (m_updating)
        return strings.homeRefreshing();
    if (effectiveLoadBalanced())
        return QString::number(m_cachedServerCount) + QLatin1Char(' ') + strings.homeServers() + kSeparator +
               effectiveProfile().description;
    return connected() ? strings.homeConnected() : strings.homeReady();
}

QString DashboardState::usageDaysText() const {
    const AppStrings strings;
    QString days;
    if (!m_usage.days)
        days = strings.homeLifetime();
    else if (*m_usage.days < 0)
        days = strings.settingsExpired();
    else
        days = QString::number(*m_usage.days) + QLatin1Char(' ') + strings.homeDaysLeft();
    return strings.homeExpiry() + QLatin1Char(' ') + days;
}

QString DashboardState::usageAmountText() const {
    if (m_usage.unlimited)
        return AppStrings().unlimited();
    return formatBytes(double(m_usage.used)) + QStringLiteral(" / ") + formatBytes(double(m_usage.total)) +
           QStringLiteral("  ") + percentText(m_usage.fraction);
}

QColor DashboardState::usageBarColor() const {
    if (m_usage.fraction >= 1)
        return QColor(0xD4, 0x18, 0x35);
    if (m_usage.fraction >= 0.8)
        return QColor(0xB6, 0x77, 0x0A);
    return QColor(0x12, 0xA1, 0x5E);
}

QString DashboardState::usageWarningText() const {
    const AppStrings strings;
    if (m_usage.expired && m_usage.exhausted)
        return strings.homePlanExpiredAndExhausted();
    if (m_usage.expired)
        return strings.homePlanExpired();
    if (m_usage.exhausted)
        return strings.homePlanExhausted();
    return QString();
}

} // namespace quolva
