#pragma once

#include <QUrlQuery>
#include <QVariant>

#include <optional>

namespace quolva {

// What the "/web-view" route hands its page.
struct WebPageRequest {
    QString url;
    QString titleName;
    QString subtitleName;
    bool clearCacheAndStorage = false;
    QVariant onExitedUrl;     // a callable QJSValue (URL text -> bool), or invalid
    QVariant callbackExitUrl; // a callable QJSValue without arguments, or invalid
};

// The three query parameters are required and each must be a JSON string; the
// navigation arguments count only when they are a map. The clear flag is set
// only by the exact text "true".
std::optional<WebPageRequest> parseWebPageRequest(const QUrlQuery& query, const QVariant& arguments);

// The route's serve function: the page's properties, or nothing when not served.
std::optional<QVariantMap> serveWebPageRoute(const QUrlQuery& query, const QVariant& arguments);

// The script run on each loaded page: hides "#page-header" and removes the top
// padding of "#main-container".
QString webPageStyleScript();

} // namespace quolva

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// What the web page's view needs from C++.
class WebPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString styleScript READ styleScript CONSTANT)
public:
    using QObject::QObject;
    static QString styleScript() { return webPageStyleScript(); }
};

} // namespace quolva
