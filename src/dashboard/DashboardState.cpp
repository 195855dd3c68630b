/*
 * Runs one visit of the dashboard page and gives its view the values to show. initDashboard hooks
 * up the engine callbacks, makes the first build and, after the first frame, lets
 * runDashboardStartup check the address, refresh, read the stored list again and connect if that
 * is enabled. Engine reports enter through onEngineStatus, which stores the status and informs the
 * address and connect parts; selection changes and rebuilds go through setStateIfMounted, which
 * recomputes and notifies. disposeDashboard ends the visit. Code that goes on after a wait checks
 * a QPointer first, because the page may be deleted meanwhile.
 */
#include "DashboardState.h"

#include "AppSettingsModel.h"
#include "AppStrings.h"
#include "AppTexts.h"
#include "DashboardPresenter.h"
#include "DashboardServices.h"
#include "Navigator.h"
#include "PlanDialog.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "SettingsProvider.h"
#include "StoredSettings.h"
#include "ToastService.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QQuickWindow>

namespace quolva {

DashboardState::DashboardState(QObject* parent) : QObject(parent) {
    connect(&m_durationTicker, &QTimer::timeout, this, &DashboardState::tickDuration);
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
    // Before the first build the connection is left to initDashboard; made here as well, each
    // stamp would reload the list twice.
    if (m_model && m_firstBuildDone)
        connect(m_model, &ViewModelBase::changed, this, &DashboardState::onModelChanged);
    Q_EMIT viewChanged();
}

// Prefers the live model, then the stored values; with neither, the struct's defaults stand: one
// server, optimised routing.
ConnectSettings DashboardState::connectSettings() const {
    ConnectSettings settings;
    if (m_settings) {
        settings.loadBalanced = m_settings->loadBalanced();
        settings.optimizeRouting = m_settings->optimizeRouting();
        settings.ruleSet = m_settings->routingRules();
    } else if (PreferenceStore::instance()) {
        settings.loadBalanced = readLoadBalanced();
        settings.optimizeRouting = readOptimizeRouting();
        settings.ruleSet = loadRoutingRules();
    }
    return settings;
}

bool DashboardState::loadBalancedSetting() const {
    if (m_settings)
        return m_settings->loadBalanced();
    return PreferenceStore::instance() ? readLoadBalanced() : false;
}

ScreenContextPtr DashboardState::refreshContext() {
    // The context calls neither function once this page has gone.
    return screenContextOf(
        this, [this] { return isMounted(); },
        [this] {
            // The stamp makes the model report a change, and onModelChanged then reads the freshly
            // stored list.
            if (model())
                model()->markRefreshedNow();
        });
}

// Lifecycle

void DashboardState::initDashboard(QQuickItem* page) {
    if (m_initialised)
        return;
    m_initialised = true;
    m_mounted = true;

    // The app's settings model when the page runs in the app; without one the
    // stored settings are read at each use.
    if (!m_settings)
        setSettingsObject(settingsModelIfCreated());

    const QPointer<DashboardState> self(this);
    m_connect.start(
        [self](const V2rayStatus& report) {
            if (self)
                self->onEngineStatus(report);
        },
        [self](const QString& line) {
            if (self)
                self->onEngineLog(line);
        });

    // Read ahead of m_firstBuildDone, so this update cannot raise the purchase prompt yet.
    reloadServerSelection();
    m_durationTicker.setInterval(dashboardServices().tickInterval);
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
        // Single-shot, because frameSwapped comes with every frame and the startup may run once
        // only.
        connect(window, &QQuickWindow::frameSwapped, this, startup, Qt::SingleShotConnection);
        // An idle window draws nothing, so a frame is requested; otherwise the signal could stay
        // out.
        window->update();
    };
    if (page && page->window()) {
        afterFrameOf(page->window());
    } else if (page) {
        // The page is not in a window yet, so the wait for a frame begins when it gets one.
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
        // A stamp set before the connection above existed sent no signal here, so the list is read
        // again now.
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
    // Cleared before the parts stop, so a setStateIfMounted call made while they do so has no
    // effect.
    m_mounted = false;
    m_refresh.stop();
    m_ip.cancel();
    m_durationTicker.stop();
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_connect.release();
}

void DashboardState::setStateIfMounted(const std::function<void()>& change) {
    if (!m_mounted)
        return;
    if (change)
        change();
    // The derived figures must be new before the signals go out, since views read them in
    // response.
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
    // Usage and server count are kept as members, so the view's getters need not read the store
    // for them; they are as fresh as the last rebuild.
    m_usage = planUsage(readSubscribeInfo(), QDateTime::currentMSecsSinceEpoch());
    m_cachedServerCount = PreferenceStore::instance() ? int(loadServerList().size()) : 0;
    // Asks at most once per page object, and only when it is mounted with its first build done. A
    // later rebuild without a plan finds the flag set and stays quiet.
    if (m_mounted && m_firstBuildDone && !m_usage.hasPlan && !m_buyFirstPrompted) {
        m_buyFirstPrompted = true;
        const QPointer<DashboardState> self(this);
        // Postponed to the event loop, so that no dialog opens in the middle of a state change;
        // the page may go in between, hence the second check.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_mounted)
                self->promptBuyFirst();
        });
    }
}

QCoro::Task<> DashboardState::runDashboardStartup() {
    if (!m_mounted)
        co_return;
    const QPointer<DashboardState> self(this);
    // Not awaited: the address check runs beside the refresh, which need not wait for it.
    m_ip.refresh();
    co_await m_refresh.periodicRefresh();
    // The pointer has to be tested first: after the page's deletion even reading m_mounted would
    // touch freed memory. Each wait below needs the pointer test again.
    if (!self || !m_mounted)
        co_return;
    // The refresh may have stored another list, and the automatic connect below works from
    // m_selection.
    co_await reloadServerSelection();
    if (!self || !m_mounted)
        co_return;
    const bool coreOk = co_await m_connect.coreReady();
    if (!self || !m_mounted)
        co_return;
    // Without a core there is no automatic connect, but the refresh timer below still starts.
    if (coreOk) {
        co_await autoConnectIfEnabled();
        if (!self)
            co_return;
    }
    if (m_mounted)
        m_refresh.startTimer();
}

// Engine reports

void DashboardState::onEngineStatus(const V2rayStatus& report) {
    const DashboardStatus status = toDashboardStatus(report);
    // m_lastState is empty until the first report, so that one counts as a change whatever its
    // state. After that, connected followed by connected updates the traffic totals but does not
    // schedule the address check again.
    const std::optional<ConnectionState> previous = m_lastState;
    m_lastState = status.state;
    // The new status is in place before anything below notifies, so no view ever
    // sees the new flags with the old state.
    m_status = status;
    const bool stateChanged = status.state != previous;
    if (stateChanged)
        m_ip.schedule(status.state);
    m_connect.onStateReport(previous, status.state);
    Q_EMIT statusChanged();
    if (stateChanged) {
        // The server card and the time cell read the state too.
        tickDuration();
        // Sent even if tickDuration found the same text, because timeText also depends on the
        // connected state.
        Q_EMIT durationChanged();
        if (m_mounted)
            Q_EMIT viewChanged();
    }
}

void DashboardState::onEngineLog(const QString& line) {
    const QString lower = line.toLower();
    if ((lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("failed"))) && m_mounted)
        showToast(ToastType::err, line);
}

// Copies the engine's duration into the shown text and notifies only on a difference. The timer
// calls it, and so does a state change, so a disconnect brings "00:00:00" at once and not at the
// next tick.
void DashboardState::tickDuration() {
    const QString text = dashboardPresenter::timeText(connected(), m_status.durationText);
    if (text == m_durationText)
        return;
    m_durationText = text;
    Q_EMIT durationChanged();
}

// Connect and refresh

void DashboardState::pressSwitch(bool newValue) {
    // The mark is set before the toggle starts, so it is already in place while the toggle runs.
    // newValue is not passed on; the toggle is not told the wanted position.
    if (!newValue)
        m_connect.markStoppedByUser();
    toggleConnection(false);
}

QCoro::Task<bool> DashboardState::toggleConnection(bool autoConnect) {
    return m_connect.toggleConnection(autoConnect, m_selection, connectSettings());
}

QCoro::Task<bool> DashboardState::buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                                      LoadBalancingStrategy strategy, bool autoConnect,
                                                      bool optimize, RoutingRuleSet ruleSet,
                                                      std::optional<ServerEntry> entry) {
    return m_connect.buildConfigAndStart(std::move(group), strategy, autoConnect, optimize,
                                         std::move(ruleSet), std::move(entry));
}

QCoro::Task<> DashboardState::autoConnectIfEnabled() {
    return m_connect.autoConnectIfEnabled(m_selection, connectSettings());
}

void DashboardState::pressRefresh() {
    const QPointer<DashboardState> self(this);
    manualRefresh().then([self](std::optional<bool> result) {
        // An empty result arrives in QML as undefined and so stays distinct from false.
        if (self)
            Q_EMIT self->refreshFinished(result ? QVariant(*result) : QVariant());
    });
}

QCoro::Task<std::optional<bool>> DashboardState::manualRefresh() {
    return m_refresh.manualRefresh();
}

QCoro::Task<> DashboardState::periodicRefresh() {
    return m_refresh.periodicRefresh();
}

// Reads index and list in one change, so views are not notified between the two. Nothing here
// waits and a QCoro task starts at once, so the selection is in place when the call returns; that
// is why callers may ignore the task. An unmounted page reads nothing.
QCoro::Task<> DashboardState::reloadServerSelection() {
    setStateIfMounted([this] {
        m_selection.selectedIndex = readSelectedServerIndex();
        m_selection.servers = loadServerList();
    });
    co_return;
}

void DashboardState::reloadServerSelectionNow() {
    reloadServerSelection();
}

// Change server and the plan dialog

void DashboardState::pressChangeServer() {
    onChangeServerPressed();
}

QCoro::Task<> DashboardState::onChangeServerPressed() {
    const AppStrings strings;
    if (connecting() || cooldown()) {
        showToast(ToastType::info, strings.homePleaseWait());
        co_return;
    }
    // Both facts are taken before the servers screen opens, since the state may change while it is
    // shown.
    const bool wasConnected = connected();
    const bool balanceMode = effectiveLoadBalanced();
    if (wasConnected && !balanceMode) {
        showToast(ToastType::info, strings.homeDisconnectFirst());
        co_return;
    }
    // The index means a profile in balancing mode and a server otherwise. No stored choice gives
    // 0, whereas -1, the automatic choice, passes unchanged.
    const int initialIndex = balanceMode ? effectiveProfile().index : m_selection.selectedIndex.value_or(0);
    const QPointer<DashboardState> self(this);
    const QVariant chosen = co_await openServerList(initialIndex, balanceMode);
    if (!self || !m_mounted)
        co_return;
    // The servers screen stores a choice (and a refreshed list) before it closes.
    co_await reloadServerSelection();
    if (!self || !m_mounted)
        co_return;
    bool isIndex = false;
    // toInt sets isIndex to true only for a value that converts; a screen closed without a choice
    // leaves it false and the method ends below.
    const int index = chosen.isValid() && !chosen.isNull() ? chosen.toInt(&isIndex) : 0;
    if (!isIndex)
        co_return;
    // In balancing mode the index names a profile, so it must not go into selectedIndex, which
    // counts servers.
    if (balanceMode) {
        rebuild();
        if (wasConnected)
            showToast(ToastType::info, strings.homeNewModeApplied());
    } else {
        setStateIfMounted([this, index] { m_selection.selectedIndex = index; });
    }
}

QCoro::Task<QVariant> DashboardState::openServerList(int initialIndex, bool balanceMode) {
    const QUrl screen = dashboardServices().serverListScreen;
    Navigator* nav = Navigator::instance();
    if (screen.isEmpty()) {
        const MissingScreenTexts texts = missingScreenTexts("servers screen");
        co_await nav->showMessagePage(texts.title, texts.message);
        co_return QVariant();
    }
    const QVariantMap properties{
        {QStringLiteral("initialIndex"), initialIndex},
        {QStringLiteral("balanceMode"), balanceMode},
    };
    const QVariant chosen = co_await nav->openPage(screen, properties);
    co_return chosen;
}

void DashboardState::pressBuyMore() {
    const QPointer<DashboardState> self(this);
    // The dialog may outlive the page, so its callback checks the pointer. The rebuild computes
    // the usage again, which lets a new plan show.
    showSingleDialog([self] {
        if (self)
            self->rebuild();
    });
}

void DashboardState::promptBuyFirst() {
    showToast(ToastType::info, AppStrings().homeBuyFirst());
    pressBuyMore();
}

void DashboardState::openSettings() {
    Navigator::instance()->openSettings();
}

// The view's texts

QVariant DashboardState::connectedLoadBalancedValue() const {
    const std::optional<bool> value = connectedLoadBalanced();
    return value ? QVariant(*value) : QVariant();
}

QVariant DashboardState::connectedProfileIndexValue() const {
    const std::optional<int> value = connectedProfileIndex();
    return value ? QVariant(*value) : QVariant();
}

QString DashboardState::headline() const {
    return dashboardPresenter::headline(connecting(), cooldown(), connected());
}

QString DashboardState::ipLine() const {
    return dashboardPresenter::ipLine(connected(), m_ip.publicIp(), m_ip.publicLocation());
}

QString DashboardState::timeText() const {
    return dashboardPresenter::timeText(connected(), m_durationText);
}

QString DashboardState::downloadText() const {
    return dashboardPresenter::trafficText(connected(), m_status.totalDownload);
}

QString DashboardState::uploadText() const {
    return dashboardPresenter::trafficText(connected(), m_status.totalUpload);
}

bool DashboardState::effectiveLoadBalanced() const {
    return dashboardPresenter::effectiveLoadBalanced(m_status.state, connectedLoadBalanced(),
                                                     loadBalancedSetting());
}

// Profile 0 stands in when there is no store to read.
LoadBalancingProfile DashboardState::effectiveProfile() const {
    return dashboardPresenter::effectiveProfile(m_status.state, effectiveLoadBalanced(),
                                                connectedProfileIndex(),
                                                PreferenceStore::instance() ? readLoadBalanceProfile() : 0);
}

ServerEntry DashboardState::shownEntry() const {
    const bool loadBalanced = effectiveLoadBalanced();
    // A refresh while connected may replace the list: the card goes on naming the
    // server that the connection runs through.
    if (!loadBalanced && m_status.state != ConnectionState::disconnected && m_connect.connectedEntry())
        return *m_connect.connectedEntry();
    // The empty profile is never read: without balancing the presenter returns the selected server
    // before it looks at the profile.
    return dashboardPresenter::shownEntry(
        loadBalanced, loadBalanced ? effectiveProfile() : LoadBalancingProfile(), m_selection);
}

QString DashboardState::serverFlag() const {
    return dashboardPresenter::serverFlag(shownEntry());
}

QString DashboardState::serverTitle() const {
    return dashboardPresenter::serverTitle(shownEntry());
}

QString DashboardState::serverSubtitle() const {
    const bool loadBalanced = effectiveLoadBalanced();
    return dashboardPresenter::serverSubtitle(updating(), loadBalanced, m_cachedServerCount,
                                              loadBalanced ? effectiveProfile().description : QString(),
                                              connected());
}

QString DashboardState::usageDaysText() const {
    return dashboardPresenter::usageDaysText(m_usage);
}

QString DashboardState::usageAmountText() const {
    return dashboardPresenter::usageAmountText(m_usage);
}

QColor DashboardState::usageBarColor() const {
    return dashboardPresenter::usageBarColor(m_usage);
}

QString DashboardState::usageWarningText() const {
    return dashboardPresenter::usageWarningText(m_usage);
}

} // namespace quolva
