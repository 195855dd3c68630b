#pragma once

// The dashboard's connect flow: the connect press with its checks, the
// configuration build handed to the page's one engine, the 2 s cooldown after a
// disconnect, the user's switch-off and the automatic connect at start-up. The
// engine keeper holds the engine for the page and stops it when the page goes.

#include "ConnectionConfig.h"
#include "DashboardEngineKeeper.h"
#include "DashboardPage.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace quolva {

class ConnectFlow : public QObject {
    Q_OBJECT

public:
    explicit ConnectFlow(DashboardPage& page);

    // The page's start: starts binding the core in a worker (loading the library
    // takes a while) and creates the engine keeper, which passes the engine's
    // reports and log lines to the page.
    void start(VpnEngine::StatusCallback onStatus, VpnEngine::LogCallback onLog);
    // The page's end: the cooldown stops and the keeper stops what runs, then goes.
    void release();

    // The user switched the connection off: no automatic connect in this visit.
    void markStoppedByUser();

    // True when a disconnect was carried out or a start was handed to the engine.
    QCoro::Task<bool> toggleConnection(bool autoConnect, ServerSelection selection, ConnectSettings settings);
    QCoro::Task<bool> buildConfigAndStart(std::optional<QList<ServerEntry>> group,
                                          LoadBalancingStrategy strategy, bool autoConnect, bool optimize,
                                          RoutingRuleSet ruleSet, std::optional<ServerEntry> entry);
    QCoro::Task<> autoConnectIfEnabled(ServerSelection selection, ConnectSettings settings);
    QCoro::Task<> stopEngineIfRunning();

    // An engine report's state after the one before (none before the first report):
    // a disconnect from connected starts the cooldown; a settled state ends an attempt.
    void onStateReport(std::optional<ConnectionState> previous, ConnectionState state);

    bool connecting() const { return m_connecting; }
    bool cooldown() const { return m_cooldown; }
    bool userStopped() const { return m_userStopped; }
    bool autoConnectDone() const { return m_autoConnectDone; }
    // Waits for the core's binding begun by start(); true when it succeeded.
    QCoro::Task<bool> coreReady() const;
    // How the running (or starting) connection was built; none while none runs.
    std::optional<bool> connectedLoadBalanced() const { return m_connectedLoadBalanced; }
    std::optional<int> connectedProfileIndex() const { return m_connectedProfileIndex; }
    // The single server's entry as the card showed it at the connect press; none when
    // load-balanced or while none runs.
    const std::optional<ServerEntry>& connectedEntry() const { return m_connectedEntry; }
    DashboardEngineKeeper* engineKeeper() const { return m_keeper; }
    VpnEngine* engine(); // created at its first use
    int engineSocksPort() const;

private:
    void startReconnectCooldown();
    void forgetConnectedBuild();

    DashboardPage& m_page;
    QPointer<DashboardEngineKeeper> m_keeper;
    bool m_connecting = false;
    bool m_cooldown = false;
    bool m_userStopped = false;
    bool m_autoConnectDone = false;
    QFuture<bool> m_coreLoad;
    std::optional<bool> m_connectedLoadBalanced;
    std::optional<int> m_connectedProfileIndex;
    std::optional<ServerEntry> m_connectedEntry;
    QTimer m_cooldownTimer;
};

} // namespace quolva
