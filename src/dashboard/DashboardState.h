#pragma once

// The state of the dashboard page: connect and disconnect through the page's one
// connection engine, the figures the page shows, the public IP check kept in step
// with the connection, the background and manual refresh of the subscription and
// the server list, the automatic connect at start-up and the change-server action.
//
// Everything runs on the UI thread as coroutines; flags keep the steps from
// overlapping. "Mounted" is the time between initDashboard and disposeDashboard;
// every state change, toast and navigation after a wait is skipped once the page
// has gone.
//
// Notifications: statusChanged for every engine report (the switch, the status
// block, the traffic row), durationChanged for the one-second ticker (the time),
// viewChanged for a rebuild of the rest (flags, server card, usage card).

#include "DashboardEngineKeeper.h"
#include "DashboardFormat.h"
#include "DashboardModel.h"
#include "DashboardServices.h"
#include "PublicIpCheck.h"
#include "RoutingRules.h"
#include "ServerList.h"
#include "SubscriptionInfo.h"
#include "ToastService.h"
#include "VpnEngine.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace quolva {

class AppSettingsModel;

// The status as the page shows it.
struct DashboardStatus {
    QString durationText = QStringLiteral("00:00:00");
    qint64 totalUpload = 0;
    qint64 totalDownload = 0;
    QString stateName = QStringLiteral("DISCONNECTED");

    bool operator==(const DashboardStatus&) const = default;
};
DashboardStatus toDashboardStatus(const V2rayStatus& report);

class DashboardState : public QObject, public PublicIpTarget {
    Q_OBJECT
    QML_ELEMENT
    // The app-wide settings model (AppSettings); without one the stored settings are read.
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettingsObject NOTIFY viewChanged)
    Q_PROPERTY(quolva::DashboardModel* model READ model WRITE setModel NOTIFY viewChanged)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY viewChanged)

    // Status (statusChanged).
    Q_PROPERTY(QString stateName READ stateName NOTIFY statusChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY statusChanged)
    Q_PROPERTY(qint64 totalUpload READ totalUpload NOTIFY statusChanged)
    Q_PROPERTY(qint64 totalDownload READ totalDownload NOTIFY statusChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY statusChanged)
    Q_PROPERTY(QString ipLine READ ipLine NOTIFY statusChanged)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY statusChanged)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY statusChanged)
    Q_PROPERTY(bool switchBusy READ switchBusy NOTIFY statusChanged)
    // Duration (durationChanged).
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY durationChanged)

    // The rest (viewChanged).
    Q_PROPERTY(bool connecting READ connecting NOTIFY viewChanged)
    Q_PROPERTY(bool cooldown READ cooldown NOTIFY viewChanged)
    Q_PROPERTY(bool updating READ updating NOTIFY viewChanged)
    Q_PROPERTY(bool refreshBusy READ refreshBusy NOTIFY viewChanged)
    Q_PROPERTY(bool userStopped READ userStopped NOTIFY viewChanged)
    Q_PROPERTY(bool autoConnectDone READ autoConnectDone NOTIFY viewChanged)
    Q_PROPERTY(bool firstBuildDone READ firstBuildDone NOTIFY viewChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndexOrNone NOTIFY viewChanged) // -2: none yet
    Q_PROPERTY(int serverCount READ serverCount NOTIFY viewChanged)
    Q_PROPERTY(QString publicIp READ publicIpText NOTIFY viewChanged)
    Q_PROPERTY(QString publicLocation READ publicLocationText NOTIFY viewChanged)
    Q_PROPERTY(QVariant connectedLoadBalanced READ connectedLoadBalancedValue NOTIFY viewChanged)
    Q_PROPERTY(QVariant connectedProfileIndex READ connectedProfileIndexValue NOTIFY viewChanged)
    // The selected-server card.
    Q_PROPERTY(bool effectiveLoadBalanced READ effectiveLoadBalanced NOTIFY viewChanged)
    Q_PROPERTY(int effectiveProfileIndex READ effectiveProfileIndex NOTIFY viewChanged)
    Q_PROPERTY(QString serverFlag READ serverFlag NOTIFY viewChanged)
    Q_PROPERTY(QString serverTitle READ serverTitle NOTIFY viewChanged)
    Q_PROPERTY(QString serverSubtitle READ serverSubtitle NOTIFY viewChanged)
    // The plan usage card and the device line.
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY viewChanged)
    Q_PROPERTY(bool showUsageCard READ showUsageCard NOTIFY viewChanged)
    Q_PROPERTY(QString usageDaysText READ usageDaysText NOTIFY viewChanged)
    Q_PROPERTY(bool usageUnlimited READ usageUnlimited NOTIFY viewChanged)
    Q_PROPERTY(QString usageAmountText READ usageAmountText NOTIFY viewChanged)
    Q_PROPERTY(double usageFraction READ usageFraction NOTIFY viewChanged)
    Q_PROPERTY(QColor usageBarColor READ usageBarColor NOTIFY viewChanged)
    Q_PROPERTY(QString usageWarningText READ usageWarningText NOTIFY viewChanged)
    Q_PROPERTY(QString idText READ idText NOTIFY viewChanged)

public:
    explicit DashboardState(QObject* parent = nullptr);
    ~DashboardState() override;

    // The page's start and end. initDashboard also does the page's first build and
    // runs runDashboardStartup after the page's first frame (at once without a window).
    Q_INVOKABLE void initDashboard(QQuickItem* page = nullptr);
    Q_INVOKABLE void disposeDashboard();

    // The view's actions.
    Q_INVOKABLE void pressSwitch(bool newValue); // the connect switch handler
    Q_INVOKABLE void pressChangeServer();
    Q_INVOKABLE void pressRefresh(); // ends with refreshFinished(true, false or null)
    Q_INVOKABLE void pressBuyMore();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void rebuild(); // setStateIfMounted without a change
    Q_INVOKABLE void reloadServerSelectionNow();

    // The steps.
    QCoro::Task<bool> toggleConnection(bool autoConnect = false);
    QCoro::Task<bool> buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                          LoadBalancingStrategy strategy, bool autoConnect, bool optimize,
                                          RoutingRuleSet ruleSet, std::optional<ServerEntry> entry);
    QCoro::Task<std::optional<bool>> manualRefresh();
    QCoro::Task<> periodicRefresh();
    QCoro::Task<> reloadServerSelection();
    QCoro::Task<> onChangeServerPressed();
    QCoro::Task<> autoConnectIfEnabled();
    QCoro::Task<> runDashboardStartup();
    QCoro::Task<> stopEngineIfRunning();
    void refreshPublicIp();
    void expireSessionToLogin();
    void onRefreshTimer();
    void tickDuration();

    // The engine's callbacks.
    void onEngineStatus(const V2rayStatus& report);
    void onEngineLog(const QString& line);

    // The plan purchase dialog, never two at a time in the process.
    static QCoro::Task<> showSingleDialog(QPointer<DashboardState> owner);
    static bool planDialogOpen();

    // Fields.
    bool isMounted() const { return m_mounted; }
    const DashboardStatus& status() const { return m_status; }
    QString stateName() const { return m_status.stateName; }
    bool connected() const { return m_status.stateName == QLatin1String("CONNECTED"); }
    qint64 totalUpload() const { return m_status.totalUpload; }
    qint64 totalDownload() const { return m_status.totalDownload; }
    QString durationText() const { return m_durationText; }
    bool connecting() const { return m_connecting; }
    bool cooldown() const { return m_cooldown; }
    bool updating() const { return m_updating; }
    bool refreshBusy() const { return m_refreshBusy; }
    bool userStopped() const { return m_userStopped; }
    bool autoConnectDone() const { return m_autoConnectDone; }
    bool firstBuildDone() const { return m_firstBuildDone; }
    bool buyFirstPrompted() const { return m_buyFirstPrompted; }
    bool coreReady() const { return m_coreReady; }
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    int selectedIndexOrNone() const { return m_selectedIndex.value_or(-2); }
    const std::optional<QList<ServerEntry>>& servers() const { return m_servers; }
    int serverCount() const { return m_servers ? int(m_servers->size()) : 0; }
    std::optional<QString> publicIp() const { return m_publicIp; }
    std::optional<QString> publicLocation() const { return m_publicLocation; }
    QString publicIpText() const { return m_publicIp.value_or(QString()); }
    QString publicLocationText() const { return m_publicLocation.value_or(QString()); }
    quint64 ipCheckSerial() const { return m_ipCheckSerial; }
    std::optional<bool> connectedLoadBalanced() const { return m_connectedLoadBalanced; }
    std::optional<int> connectedProfileIndex() const { return m_connectedProfileIndex; }
    QVariant connectedLoadBalancedValue() const;
    QVariant connectedProfileIndexValue() const;
    bool refreshTimerActive() const { return m_refreshTimer.isActive(); }
    bool ipCheckPending() const { return m_ipCheckTimer.isActive(); }
    DashboardEngineKeeper* engineKeeper() const { return m_keeper; }
    VpnEngine* engine(); // created at its first use

    // The view's texts and figures.
    QString headline() const;
    QString ipLine() const;
    QString timeText() const;
    QString downloadText() const;
    QString uploadText() const;
    bool switchBusy() const { return m_connecting || m_cooldown; }
    bool effectiveLoadBalanced() const;
    LoadBalancingProfile effectiveProfile() const;
    int effectiveProfileIndex() const { return effectiveProfile().index; }
    ServerEntry shownEntry() const;
    QString serverFlag() const;
    QString serverTitle() const;
    QString serverSubtitle() const;
    const PlanUsage& usage() const { return m_usage; }
    bool hasPlan() const { return m_usage.hasPlan; }
    bool showUsageCard() const { return m_usage.showCard(); }
    QString usageDaysText() const;
    bool usageUnlimited() const { return m_usage.unlimited; }
    QString usageAmountText() const;
    double usageFraction() const { return m_usage.fraction; }
    QColor usageBarColor() const;
    QString usageWarningText() const;
    QString idText() const { return m_usage.idText; }

    QObject* settingsObject() const;
    void setSettingsObject(QObject* settings);
    DashboardModel* model() const { return m_model; }
    void setModel(DashboardModel* model);

    // PublicIpTarget.
    QObject* publicIpOwner() override { return this; }
    bool publicIpTargetShown() const override { return m_mounted; }
    quint64 currentIpCheckSerial() const override { return m_ipCheckSerial; }
    QString currentStateName() const override { return m_status.stateName; }
    int engineSocksPort() const override;
    void applyPublicIp(std::optional<QString> ip, std::optional<QString> location) override;

Q_SIGNALS:
    void statusChanged();
    void durationChanged();
    void viewChanged();
    void refreshFinished(const QVariant& result);

private:
    struct SettingsSnapshot {
        bool loadBalanced = false;
        bool optimizeRouting = true;
        RoutingRuleSet ruleSet;
    };
    SettingsSnapshot settingsSnapshot() const;

    void setStateIfMounted(const std::function<void()>& change = {});
    void onModelChanged();
    void evaluateBuild();
    void schedulePublicIpCheck(const QString& stateName);
    void startReconnectCooldown();
    void promptBuyFirst();
    QCoro::Task<QVariant> openServerList(int initialIndex, bool balanceMode);
    void toast(ToastType kind, const QString& text, int durationMs = 3000, int maxLines = 0) const;

    QPointer<AppSettingsModel> m_settings;
    QPointer<DashboardModel> m_model;
    QPointer<DashboardEngineKeeper> m_keeper;

    DashboardStatus m_status;
    bool m_connecting = false;
    std::optional<bool> m_connectedLoadBalanced;
    std::optional<int> m_connectedProfileIndex;
    std::optional<int> m_selectedIndex;
    std::optional<QList<ServerEntry>> m_servers;
    std::optional<QString> m_publicIp;
    std::optional<QString> m_publicLocation;
    QTimer m_ipCheckTimer;
    QString m_ipCheckState;
    quint64 m_ipCheckSerial = 0;
    QString m_durationText = QStringLiteral("00:00:00");
    QTimer m_durationTicker;
    bool m_firstBuildDone = false;
    bool m_buyFirstPrompted = false;
    bool m_autoConnectDone = false;
    bool m_userStopped = false;
    bool m_coreReady = false;
    QTimer m_refreshTimer;
    bool m_refreshBusy = false;
    bool m_updating = false;
    bool m_cooldown = false;
    QTimer m_cooldownTimer;
    QString m_lastStateName;
    bool m_mounted = false;
    bool m_initialised = false;
    bool m_disposed = false;
    PlanUsage m_usage;
    int m_cachedServerCount = 0;
};

} // namespace quolva
