#pragma once

// The app update check: at most once every 30 minutes it asks the backend for the update
// list, and when the first Linux entry carries a higher version code than the installed
// build number it opens the update screen, once per run.

#include "ApiClient.h"
#include "AppUpdateInfo.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace quolva {

// The asynchronous step run before the install (the dashboard stops its connection).
using BeforeInstall = std::function<QCoro::Task<>()>;

// What the check calls outside itself; the defaults are the real ones, tests replace them.
struct AppUpdateCheckServices {
    // Milliseconds since the epoch: the process-wide clock of the 30-minute gate.
    std::function<qint64()> now;
    // GET of API base URL + "/app_update" through the backend client.
    std::function<QCoro::Task<ApiResult>()> fetchUpdateList;
    // The installed build number, as the package information gives it.
    std::function<QString()> installedBuildNumber;
    // Opens the update screen as a dialog that a barrier tap does not close; not awaited.
    std::function<void(const AppUpdateInfo& info, BeforeInstall onBeforeInstall)> openUpdateScreen;
};

AppUpdateCheckServices& appUpdateCheckServices();
AppUpdateCheckServices defaultAppUpdateCheckServices();

// The state of the check for the whole run.
struct AppUpdateCheckState {
    qint64 lastUpdateCheckAt = 0; // when the last request started
    bool updatePromptShown = false;
};
AppUpdateCheckState& appUpdateCheckState();
// Tests: a fresh run's state and the default services.
void resetAppUpdateCheck();

inline constexpr qint64 kUpdateCheckIntervalMs = 30 * 60 * 1000;

// Decides at once whether to ask; true when a request was started. The request and what
// follows run on their own; every failure of theirs ends silently.
bool checkAppUpdate(BeforeInstall onBeforeInstall);

// What the answer leads to: the entry to offer, or none (not newer, malformed, failed).
std::optional<AppUpdateInfo> offeredUpdate(const ApiResult& answer, const QString& installedBuildNumber);

} // namespace quolva
