/*
 * Builds the table of outside calls that the update screen goes through and holds its one shared
 * copy. appUpdateScreenServices() returns a reference, so a member replaced there holds for later
 * calls until resetAppUpdateScreenServices() restores the defaults.
 */
#include "AppUpdateScreenServices.h"

#include "PackageFile.h"
#include "PackageInstall.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

namespace quolva {

AppUpdateScreenServices defaultAppUpdateScreenServices() {
    AppUpdateScreenServices services;
    services.executablePath = [] {
        // Symbolic links are resolved, so an app started through a link elsewhere still shows its
        // place under the packaged prefix.
        return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    };
    services.temporaryFolder = temporaryFolder;
    services.openUrl = [](const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); };
    services.installPackage = [](QString) -> QCoro::Task<std::optional<ApiError>> {
        co_return std::optional<ApiError>(
            ApiError::other(ApiErrorCause::other, QStringLiteral("pkexec not found")));
    };
    return services;
}

AppUpdateScreenServices& appUpdateScreenServices() {
    static AppUpdateScreenServices services = defaultAppUpdateScreenServices();
    return services;
}

void resetAppUpdateScreenServices() {
    appUpdateScreenServices() = defaultAppUpdateScreenServices();
}

} // namespace quolva
