/*
 * Stamps the visit's refresh time and hands it out only once there is one.
 */
#include "DashboardModel.h"

#include <QDateTime>

namespace quolva {

DashboardModel::DashboardModel(QObject* parent) : ViewModelBase(parent) {}

DashboardModel::~DashboardModel() {
    // Disposal may have come with the page already; it must not run twice.
    if (!disposed())
        disposeViewModel();
}

void DashboardModel::markRefreshedNow() {
    m_lastRefreshTime = QDateTime::currentMSecsSinceEpoch();
    notifyViewModel();
}

void DashboardModel::runIfRefreshed(const std::function<void(qint64)>& callback) const {
    if (m_lastRefreshTime != 0 && callback)
        callback(m_lastRefreshTime);
}

} // namespace quolva
