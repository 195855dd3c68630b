#pragma once

// The dashboard's refresh flow: the manual refresh of the subscription info and
// the server list, the background refresh every 300 s while disconnected with the
// app update check it triggers, and the end of an expired session.

#include "ConnectFlow.h"
#include "DashboardPage.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <optional>

namespace quolva {

class RefreshFlow : public QObject {
    Q_OBJECT

public:
    RefreshFlow(DashboardPage& page, ConnectFlow& connectFlow);

    // True when the server list was stored anew, false after a failure or a
    // refusal that was toasted, none when another step was busy or the page went.
    QCoro::Task<std::optional<bool>> manualRefresh();
    QCoro::Task<> periodicRefresh();
    void onRefreshTimer();
    void expireSessionToLogin();

    // The background refresh from now on; stop() ends it.
    void startTimer();
    void stop();

    bool busy() const { return m_busy; }
    bool updating() const { return m_updating; }
    bool timerActive() const { return m_timer.isActive(); }

private:
    DashboardPage& m_page;
    ConnectFlow& m_connect;
    QTimer m_timer;
    bool m_busy = false;     // a background or manual refresh runs; shared by both
    bool m_updating = false; // a manual refresh runs
};

} // namespace quolva
