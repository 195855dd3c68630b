#pragma once

// The dashboard's public IP, kept in step with the connection: cleared at each
// change of state and looked up again 2 s later; only the latest check writes.

#include "ConnectFlow.h"
#include "DashboardPage.h"
#include "PublicIpCheck.h"

#include <QObject>
#include <QTimer>
#include <optional>

namespace quolva {

class PublicIpTracker : public QObject, public PublicIpTarget {
    Q_OBJECT

public:
    PublicIpTracker(DashboardPage& page, const ConnectFlow& connectFlow);

    // A new state: the shown address goes and a check follows after the delay,
    // when the state is still the same.
    void schedule(ConnectionState state);
    // A check now, for the current state.
    void refresh();
    // The page's end: the pending check is cancelled and one in flight no longer writes.
    void cancel();

    std::optional<QString> publicIp() const { return m_publicIp; }
    std::optional<QString> publicLocation() const { return m_publicLocation; }
    quint64 serial() const { return m_serial; }
    bool pending() const { return m_timer.isActive(); }

    // PublicIpTarget.
    QObject* publicIpOwner() override { return this; }
    bool publicIpTargetShown() const override { return m_page.isMounted(); }
    quint64 currentIpCheckSerial() const override { return m_serial; }
    ConnectionState currentState() const override { return m_page.connectionState(); }
    int engineSocksPort() const override { return m_connect.engineSocksPort(); }
    void applyPublicIp(std::optional<QString> ip, std::optional<QString> location) override;

private:
    DashboardPage& m_page;
    const ConnectFlow& m_connect;
    std::optional<QString> m_publicIp;
    std::optional<QString> m_publicLocation;
    QTimer m_timer;
    ConnectionState m_scheduledState = ConnectionState::disconnected;
    quint64 m_serial = 0;
};

} // namespace quolva
