/*
 * Gates, fetches and judges the update list, then opens the update screen. The synchronous part
 * checks the prompt flag and the time of the last request, and a coroutine does the rest after the
 * caller has moved on. Services and state live in process-wide objects reached by reference, which
 * lets a test replace or reset them.
 */
#include "AppUpdateCheck.h"

#include "AppPackageInfo.h"
#include "BackendEndpoints.h"
#include "Preferences.h"

#include <QDateTime>

namespace quolva {

namespace {

// The callback is taken by value because the coroutine outlives the call that started it. The
// services are copied too, so replacing them during the wait does not affect a check under way.
QCoro::Task<> askForUpdate(BeforeInstall onBeforeInstall) {
    const AppUpdateCheckServices services = appUpdateCheckServices();
    const ApiResult answer = co_await services.fetchUpdateList();
    const std::optional<AppUpdateInfo> offer = offeredUpdate(answer, services.installedBuildNumber());
    if (!offer)
        co_return;
    // Another check may have opened the screen while this one waited.
    AppUpdateCheckState& state = appUpdateCheckState();
    if (state.updatePromptShown)
        co_return;
    // Set before the screen opens, so a check started from within that call already sees it.
    state.updatePromptShown = true;
    services.openUpdateScreen(*offer, std::move(onBeforeInstall));
}

} // namespace

AppUpdateCheckServices defaultAppUpdateCheckServices() {
    AppUpdateCheckServices services;
    services.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    services.fetchUpdateList = []() -> QCoro::Task<ApiResult> {
        const QString url = defaultEndpoints().apiBaseUrl + QStringLiteral("/app_update");
        const ApiResult result = co_await apiGet(url);
        co_return result;
    };
    services.installedBuildNumber = appBuildNumberText;
    // The app plugs in the screen; without it the check opens nothing.
    services.openUpdateScreen = [](const AppUpdateInfo&, BeforeInstall) {};
    return services;
}

AppUpdateCheckServices& appUpdateCheckServices() {
    static AppUpdateCheckServices services = defaultAppUpdateCheckServices();
    return services;
}

AppUpdateCheckState& appUpdateCheckState() {
    static AppUpdateCheckState state;
    return state;
}

void resetAppUpdateCheck() {
    appUpdateCheckState() = AppUpdateCheckState{};
    appUpdateCheckServices() = defaultAppUpdateCheckServices();
}

bool checkAppUpdate(BeforeInstall onBeforeInstall) {
    AppUpdateCheckState& state = appUpdateCheckState();
    if (state.updatePromptShown)
        return false;
    const qint64 now = appUpdateCheckServices().now();
    if (isWithin(state.lastUpdateCheckAt, now, kUpdateCheckIntervalMs))
        return false;
    // Stamped before the request goes out, so a failed one also uses up the interval of 1,800,000
    // ms.
    state.lastUpdateCheckAt = now;
    // The task is not awaited: a QCoro task starts at once, runs to its first suspension and
    // continues from the event loop.
    askForUpdate(std::move(onBeforeInstall));
    return true;
}

std::optional<AppUpdateInfo> offeredUpdate(const ApiResult& answer, const QString& installedBuildNumber) {
    // An empty body is ruled out before the answer is read as JSON.
    if (!answer.ok() || answer.response().rawBody.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<AppUpdateInfo> entry = linuxUpdateEntry(answer.body());
    if (!entry)
        return std::nullopt;
    bool numeric = false;
    const qint64 installed = installedBuildNumber.trimmed().toLongLong(&numeric);
    // Equal numbers offer nothing: installed 42 against entry 42 ends here, installed 41 goes on.
    // A build number that is not a whole number is never offered an update.
    if (!numeric || installed >= entry->versionCode)
        return std::nullopt;
    return entry;
}

} // namespace quolva
