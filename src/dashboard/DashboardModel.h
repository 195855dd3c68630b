#pragma once

#include "ViewModelBase.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

namespace quolva {

// The model of one visit of "/dashboard": only the time of the last server-list
// refresh of this visit. The dashboard screen creates it and disposes it with
// the page; the subscription decoding stamps it.
class DashboardModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    // Milliseconds since the epoch; 0 until the first refresh of this visit.
    Q_PROPERTY(qint64 lastRefreshTime READ lastRefreshTime NOTIFY changed)
public:
    explicit DashboardModel(QObject* parent = nullptr);
    ~DashboardModel() override;

    qint64 lastRefreshTime() const { return m_lastRefreshTime; }

    Q_INVOKABLE void markRefreshedNow();
    // Calls back with the time when this visit has been refreshed.
    void runIfRefreshed(const std::function<void(qint64)>& callback) const;

private:
    qint64 m_lastRefreshTime = 0;
};

} // namespace quolva
