/*
 * Turns the query and navigation arguments of the web page route into the page's property map, and
 * supplies the script that restyles the loaded page. Serving first builds a checked request and
 * then copies it into properties; a request that fails the check yields nothing, so no half-filled
 * page is opened.
 */
#include "WebPageRoute.h"

#include "OutsideJson.h"

#include <QJSValue>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {

// The parameter must hold a quoted JSON string after percent-decoding: %22Help%22 gives Help,
// while a bare Help or 123 gives nothing. When the name is repeated, the first value counts.
std::optional<QString> jsonTextParameter(const QUrlQuery& query, const QString& name) {
    const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
    if (values.isEmpty())
        return std::nullopt;
    const auto parsed = parseOutsideJson(values.first());
    if (parsed.is_discarded() || !parsed.is_string())
        return std::nullopt;
    return QString::fromStdString(parsed.get<std::string>());
}

// Returns the variant still holding the QJSValue, ready to be passed on to QML; a missing key or a
// value that cannot be called comes back invalid.
QVariant callableMember(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.canConvert<QJSValue>() && value.value<QJSValue>().isCallable())
        return value;
    return QVariant();
}

} // namespace

std::optional<WebPageRequest> parseWebPageRequest(const QUrlQuery& query, const QVariant& arguments) {
    const auto title = jsonTextParameter(query, QStringLiteral("titleName"));
    const auto subtitle = jsonTextParameter(query, QStringLiteral("subtitleName"));
    const auto url = jsonTextParameter(query, QStringLiteral("url"));
    // Tests presence, not content: a parameter holding the empty JSON string passes.
    if (!title || !subtitle || !url)
        return std::nullopt;
    WebPageRequest request;
    request.titleName = *title;
    request.subtitleName = *subtitle;
    request.url = *url;
    QVariantMap map;
    bool isMap = false;
    if (arguments.typeId() == QMetaType::QVariantMap) {
        map = arguments.toMap();
        isMap = true;
    } else if (arguments.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = arguments.toHash();
        // Copied into a map so that the lookups below work on one type for both kinds of
        // arguments.
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        isMap = true;
    }
    if (isMap) {
        request.onExitedUrl = callableMember(map, QStringLiteral("onExitedUrl"));
        request.callbackExitUrl = callableMember(map, QStringLiteral("callbackExitUrl"));
        const QVariant clear = map.value(QStringLiteral("requiredClearCacheAndStorage"));
        // The type is checked first because toString would turn a boolean true into the same text;
        // only a string counts, and "True" does not match.
        request.clearCacheAndStorage =
            clear.typeId() == QMetaType::QString && clear.toString() == QLatin1String("true");
    }
    return request;
}

std::optional<QVariantMap> serveWebPageRoute(const QUrlQuery& query, const QVariant& arguments) {
    const auto request = parseWebPageRequest(query, arguments);
    if (!request)
        return std::nullopt;
    QVariantMap properties{{QStringLiteral("url"), request->url},
                           {QStringLiteral("titleName"), request->titleName},
                           {QStringLiteral("subtitleName"), request->subtitleName},
                           {QStringLiteral("clearCacheAndStorage"), request->clearCacheAndStorage}};
    // An absent callback is left out of the map altogether rather than handed over as an invalid
    // value.
    if (request->onExitedUrl.isValid())
        properties.insert(QStringLiteral("onExitedUrl"), request->onExitedUrl);
    if (request->callbackExitUrl.isValid())
        properties.insert(QStringLiteral("callbackExitUrl"), request->callbackExitUrl);
    return properties;
}

// The function wrapper keeps the variable out of the page's global scope, and !important lets the
// rules win over the page's ordinary ones. A document without a head gets the style on its root
// element.
QString webPageStyleScript() {
    return QStringLiteral("(function() {"
                          " var style = document.createElement('style');"
                          " style.textContent = '#page-header { display: none !important; }"
                          " #main-container { padding-top: 0 !important; }';"
                          " (document.head || document.documentElement).appendChild(style);"
                          "})();");
}

} // namespace quolva
