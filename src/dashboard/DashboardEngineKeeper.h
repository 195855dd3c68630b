#pragma once

// Holds the dashboard's one connection engine and is its application-exit
// listener. While the dashboard lives it runs the engine for it; when the page is
// removed (sign-out, an expired session) it stops whatever still runs and only then
// goes away, so no core, desktop proxy setting or tunnel helper is left without an
// owner. An exit request that finds a connection (or a start in flight) is held
// back until the engine has stopped, at most for the exit limit, and then let
// through.

#include "VpnEngine.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

namespace quolva {

class DashboardEngineKeeper : public QObject {
    Q_OBJECT

public:
    DashboardEngineKeeper(VpnEngine::StatusCallback onStatus, VpnEngine::LogCallback onLog,
                          std::function<VpnEnginePlatform()> platform, std::function<void()> quitApp,
                          std::chrono::milliseconds exitLimit);
    ~DashboardEngineKeeper() override;

    // The engine, created at its first use.
    VpnEngine* engine();
    bool hasEngine() const { return m_engine != nullptr; }
    bool running() const { return m_engine && m_engine->running(); }
    // A connection runs or a start has not returned yet.
    bool busy() const { return running() || m_startsInFlight > 0; }

    QCoro::Task<> start(QString config, ConnectionType mode, std::optional<QString> serverAddress,
                        QStringList serverAddresses);
    QCoro::Task<> stop();

    // The page has gone: stop what runs, then delete this keeper.
    void release();
    bool released() const { return m_released; }
    bool exitHeld() const { return m_exiting; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void settled(); // a start returned; busy() may have changed

private:
    QCoro::Task<> stopForExit();
    QCoro::Task<> stopAndDelete();
    // Until nothing is busy or the deadline passes.
    QCoro::Task<> waitUntilSettled(std::chrono::steady_clock::time_point deadline);

    VpnEngine::StatusCallback m_onStatus;
    VpnEngine::LogCallback m_onLog;
    std::function<VpnEnginePlatform()> m_platform;
    std::function<void()> m_quitApp;
    std::chrono::milliseconds m_exitLimit;
    VpnEngine* m_engine = nullptr;
    int m_startsInFlight = 0;
    bool m_released = false;
    bool m_exiting = false;
    bool m_passThrough = false;
};

} // namespace quolva
