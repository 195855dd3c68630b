#pragma once

// What the update screen calls outside itself, in one replaceable table; the defaults are
// the real ones, tests replace single members.

#include "ApiClient.h"
#include "PackageDownload.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

struct AppUpdateScreenServices {
    DownloadTimings timings;
    std::chrono::milliseconds speedSampleInterval{600};
    // The resolved path of the running executable; the install kind depends on it.
    std::function<QString()> executablePath;
    // The folder under which each download gets its private folder.
    std::function<QString()> temporaryFolder;
    // Opens a link in the system's browser; false when it was not opened.
    std::function<bool(const QUrl& url)> openUrl;
    // Installs the package as root and restarts the app; returns only with a failure.
    std::function<QCoro::Task<std::optional<ApiError>>(QString file)> installPackage;
};

AppUpdateScreenServices& appUpdateScreenServices();
AppUpdateScreenServices defaultAppUpdateScreenServices();
void resetAppUpdateScreenServices();

// Where the packaged app lives; an executable under it makes the install kind "installer".
inline constexpr char kPackagedInstallPrefix[] = "/opt/quolva/";

} // namespace quolva
