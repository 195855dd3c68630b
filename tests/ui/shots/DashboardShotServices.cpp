/*
 * Puts one shared set of fakes behind the dashboard's services for this object's lifetime. The
 * setters write into that same set, so a scene can change a value after construction.
 */
#include "DashboardShotServices.h"

#include "dashboard/DashboardFixture.h"

namespace quolva::shots {

DashboardShotServices::DashboardShotServices(QObject* parent)
    : QObject(parent), m_fakes(std::make_shared<dashtest::Fakes>()) {
    dashtest::installFakes(m_fakes);
    DashboardServices& services = dashboardServices();
    services.ipCheckDelay = std::chrono::hours(1);
    services.cooldown = std::chrono::hours(1);
}

DashboardShotServices::~DashboardShotServices() {
    resetDashboardServices();
}

int DashboardShotServices::buildDelayMs() const {
    return m_fakes->buildDelayMs;
}

void DashboardShotServices::setBuildDelayMs(int ms) {
    m_fakes->buildDelayMs = ms;
    // Both properties share this signal, and it fires even when the value is unchanged.
    Q_EMIT changed();
}

QString DashboardShotServices::traffic() const {
    return m_fakes->traffic;
}

void DashboardShotServices::setTraffic(const QString& traffic) {
    m_fakes->traffic = traffic;
    Q_EMIT changed();
}

} // namespace quolva::shots
