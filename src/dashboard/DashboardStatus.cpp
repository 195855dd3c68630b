#include "DashboardStatus.h"

#include "DashboardFormat.h"

namespace quolva {

QString DashboardStatus::stateName() const {
    return connectionStateName(state).toUpper();
}

DashboardStatus toDashboardStatus(const V2rayStatus& report) {
    DashboardStatus status;
    status.durationText = quolva::durationText(report.duration);
    status.totalUpload = report.totalUpload;
    status.totalDownload = report.totalDownload;
    status.state = report.state;
    return status;
}

} // namespace quolva
