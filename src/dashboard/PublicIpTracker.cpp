#include "PublicIpTracker.h"

#include "DashboardServices.h"

namespace quolva {

PublicIpTracker::PublicIpTracker(DashboardPage& page, const ConnectFlow& connectFlow)
    : m_page(page), m_connect(connectFlow) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_page.isMounted() && m_page.connectionState() == m_scheduledState)
            checkPublicIp(this, m_scheduledState, m_serial);
    });
}

void PublicIpTracker::schedule(ConnectionState state) {
    m_timer.stop();
    ++m_serial;
    m_page.setStateIfMounted([this] {
        m_publicIp.reset();
        m_publicLocation.reset();
    });
    m_scheduledState = state;
    m_timer.setInterval(dashboardServices().ipCheckDelay);
    m_timer.start();
}

void PublicIpTracker::refresh() {
    m_timer.stop();
    ++m_serial;
    checkPublicIp(this, currentState(), m_serial);
}

void PublicIpTracker::cancel() {
    m_timer.stop();
    ++m_serial;
}

void PublicIpTracker::applyPublicIp(std::optional<QString> ip, std::optional<QString> location) {
    m_page.setStateIfMounted([this, &ip, &location] {
        m_publicIp = ip;
        m_publicLocation = location;
    });
}

} // namespace quolva
