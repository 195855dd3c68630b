/*
 * Gives QML the app's version and opens the web site; create makes a new object, which the QML
 * engine then owns.
 */
#include "AppAbout.h"

#include "AccountServices.h"
#include "BackendEndpoints.h"
#include "DeviceIdentity.h"

#include <QUrl>

namespace quolva {

AppAbout* AppAbout::create(QQmlEngine*, QJSEngine*) {
    return new AppAbout();
}

QString AppAbout::version() const {
    return readAppVersion();
}

void AppAbout::openWebsite() const {
    openExternalUrl(QUrl(defaultEndpoints().siteUrl));
}

} // namespace quolva
