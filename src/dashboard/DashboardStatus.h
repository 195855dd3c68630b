#pragma once

// The connection status as the dashboard shows it.

#include "VpnEngine.h"

#include <QString>

namespace quolva {

struct DashboardStatus {
    QString durationText = QStringLiteral("00:00:00");
    qint64 totalUpload = 0;
    qint64 totalDownload = 0;
    ConnectionState state = ConnectionState::disconnected;

    // The state's value name in upper case: "CONNECTED" or "DISCONNECTED".
    QString stateName() const;
    bool connected() const { return state == ConnectionState::connected; }
    bool operator==(const DashboardStatus&) const = default;
};

DashboardStatus toDashboardStatus(const V2rayStatus& report);

} // namespace quolva
