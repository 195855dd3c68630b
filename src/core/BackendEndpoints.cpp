/*
 * Supplies the service's addresses; trimmed base URLs let apiUrl join with a single "/".
 */
#include "BackendEndpoints.h"

#include "DeploymentSettings.h"

namespace quolva {

QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QString BackendEndpoints::apiUrl(const QString& path) const {
    // The path must not start with "/", or two would meet.
    return apiBaseUrl + u'/' + path;
}

BackendEndpoints defaultEndpoints() {
    const DeploymentSettings& settings = deployment();
    return {withoutTrailingSlashes(settings.apiBaseUrl), withoutTrailingSlashes(settings.siteUrl)};
}

} // namespace quolva
