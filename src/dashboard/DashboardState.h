#pragma once

// The dashboard page as QML sees it: the properties the page binds to and the
// actions it calls. The work is done by its parts: the connect flow (connect,
// cooldown, user's switch-off, automatic connect, the engine keeper), the refresh
// flow (manual and periodic refresh, session expiry, the update check trigger),
// the public IP tracker and the presenter of the page's texts.
//
// Everything runs on the UI thread as coroutines; flags keep the steps from
// overlapping. "Mounted" is the time between initDashboard and disposeDashboard;
// every state change, toast and navigation after a wait is skipped once the page
// has gone.
//
// Notifications: statusChanged for every engine report (the switch, the status
// block, the traffic row), durationChanged for the one-second ticker (the time),
// viewChanged for a rebuild of the rest (flags, server card, usage card).

#include "ConnectFlow.h"
#include "DashboardModel.h"
#include "DashboardPage.h"
#include "DashboardStatus.h"
#include "PublicIpTracker.h"
#include "RefreshFlow.h"
#include "SubscriptionInfo.h"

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

class DashboardState : public QObject, public DashboardPage {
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
    // runs the start-up sequence after the page's first frame (at once without a window).
    Q_INVOKABLE void initDashboard(QQuickItem* page = nullptr);
    Q_INVOKABLE void disposeDashboard() override;

    // The view's actions.
    Q_INVOKABLE void pressSwitch(bool newValue); // the connect switch handler
    Q_INVOKABLE void pressChangeServer();
    Q_INVOKABLE void pressRefresh(); // ends with refreshFinished(true, false or null)
    Q_INVOKABLE void pressBuyMore();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void rebuild(); // setStateIfMounted without a change
    Q_INVOKABLE void reloadServerSelectionNow();

    // The steps, for callers that wait for them.
    QCoro::Task<bool> toggleConnection(bool autoConnect = false);
    QCoro::Task<bool> buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                          LoadBalancingStrategy strategy, bool autoConnect, bool optimize,
                                          RoutingRuleSet ruleSet, std::optional<ServerEntry> entry);
    QCoro::Task<std::optional<bool>> manualRefresh();
    QCoro::Task<> periodicRefresh();
    QCoro::Task<> reloadServerSelection() override;
    QCoro::Task<> onChangeServerPressed();
    QCoro::Task<> autoConnectIfEnabled();

    // The engine's callbacks.
    void onEngineStatus(const V2rayStatus& report);
    void onEngineLog(const QString& line);

    // DashboardPage.
    bool isMounted() const override { return m_mounted; }
    void setStateIfMounted(const std::function<void()>& change = {}) override;
    ConnectionState connectionState() const override { return m_status.state; }
    ScreenContextPtr refreshContext() override;

    // Fields.
    QString stateName() const { return m_status.stateName(); }
    bool connected() const { return m_status.connected(); }
    qint64 totalUpload() const { return m_status.totalUpload; }
    qint64 totalDownload() const { return m_status.totalDownload; }
    QString durationText() const { return m_durationText; }
    bool connecting() const { return m_connect.connecting(); }
    bool cooldown() const { return m_connect.cooldown(); }
    bool updating() const { return m_refresh.updating(); }
    bool refreshBusy() const { return m_refresh.busy(); }
    bool userStopped() const { return m_connect.userStopped(); }
    bool autoConnectDone() const { return m_connect.autoConnectDone(); }
    bool firstBuildDone() const { return m_firstBuildDone; }
    bool buyFirstPrompted() const { return m_buyFirstPrompted; }
    int selectedIndexOrNone() const { return m_selection.selectedIndex.value_or(-2); }
    int serverCount() const { return m_selection.servers ? int(m_selection.servers->size()) : 0; }
    std::optional<QString> publicIp() const { return m_ip.publicIp(); }
    QString publicIpText() const { return m_ip.publicIp().value_or(QString()); }
    QString publicLocationText() const { return m_ip.publicLocation().value_or(QString()); }
    quint64 ipCheckSerial() const { return m_ip.serial(); }
    bool ipCheckPending() const { return m_ip.pending(); }
    std::optional<bool> connectedLoadBalanced() const { return m_connect.connectedLoadBalanced(); }
    std::optional<int> connectedProfileIndex() const { return m_connect.connectedProfileIndex(); }
    QVariant connectedLoadBalancedValue() const;
    QVariant connectedProfileIndexValue() const;
    bool refreshTimerActive() const { return m_refresh.timerActive(); }
    DashboardEngineKeeper* engineKeeper() const { return m_connect.engineKeeper(); }
    VpnEngine* engine() { return m_connect.engine(); } // created at its first use

    // The view's texts and figures.
    QString headline() const;
    QString ipLine() const;
    QString timeText() const;
    QString downloadText() const;
    QString uploadText() const;
    bool switchBusy() const { return connecting() || cooldown(); }
    bool effectiveLoadBalanced() const;
    LoadBalancingProfile effectiveProfile() const;
    int effectiveProfileIndex() const { return effectiveProfile().index; }
    QString serverFlag() const;
    QString serverTitle() const;
    QString serverSubtitle() const;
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

Q_SIGNALS:
    void statusChanged();
    void durationChanged();
    void viewChanged();
    void refreshFinished(const QVariant& result);

private:
    ConnectSettings connectSettings() const;
    bool loadBalancedSetting() const;
    ServerEntry shownEntry() const;

    QCoro::Task<> runDashboardStartup();
    void tickDuration();
    void onModelChanged();
    void evaluateBuild();
    void promptBuyFirst();
    QCoro::Task<QVariant> openServerList(int initialIndex, bool balanceMode);

    QPointer<AppSettingsModel> m_settings;
    QPointer<DashboardModel> m_model;

    ConnectFlow m_connect{*this};
    RefreshFlow m_refresh{*this, m_connect};
    PublicIpTracker m_ip{*this, m_connect};

    DashboardStatus m_status;
    std::optional<ConnectionState> m_lastState; // none before the first report
    ServerSelection m_selection;
    QString m_durationText = QStringLiteral("00:00:00");
    QTimer m_durationTicker;
    bool m_firstBuildDone = false;
    bool m_buyFirstPrompted = false;
    bool m_mounted = false;
    bool m_initialised = false;
    bool m_disposed = false;
    PlanUsage m_usage;
    int m_cachedServerCount = 0;
};

} // namespace quolva
