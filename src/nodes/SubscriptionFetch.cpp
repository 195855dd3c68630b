#include "SubscriptionFetch.h"

#include "NodeTexts.h"
#include "SubscriptionDecoding.h"
#include <OutsideJson.h>

#include <ApiClient.h>
#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {

SubscriptionFetchResult failed(const QString& message) {
    return {std::nullopt, message};
}

// The subscribe_url of the stored subscription info; "" when the entry, its JSON
// or the member is missing or of another kind.
QString storedSubscribeUrl() {
    const auto text = readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo));
    if (!text)
        return {};
    const auto info = parseOutsideJson(*text);
    if (!info.is_object())
        return {};
    const auto url = info.find("subscribe_url");
    if (url == info.end() || !url->is_string())
        return {};
    return QString::fromStdString(url->get<std::string>());
}

} // namespace

QCoro::Task<SubscriptionFetchResult> getServerFromURL(QString url, ScreenContextPtr view,
                                                      StatusCallback onStatus) {
    try {
        // The request carries the account's token, so it goes over TLS or not at all
        // (a plain http:// or a file:// URL from the backend is refused).
        if (QUrl(url).scheme() != QLatin1String("https"))
            co_return failed(nodeTexts::updateServerFailed());
        const ApiResult result = co_await apiGet(url);
        if (!result.ok()) {
            // The content and the URL carry the account's token: neither is logged.
            const bool refused = result.error().statusCode == 403;
            co_return failed(refused && isMounted(view) ? nodeTexts::deviceInvalidOrServerError()
                                                        : nodeTexts::updateServerFailed());
        }
        const QString content = result.response().text();

        // A list stamped fresh while it holds nothing new would keep the next refresh
        // from trying again, so only a stored list counts.
        const bool stored = co_await decodeSubscriptionNodes(content);
        if (!stored)
            co_return failed(nodeTexts::updateServerFailed());
        co_await saveServerUpdateTime(nowMs());
        if (isMounted(view)) {
            try {
                view->markRefreshedNow();
            } catch (...) {
            }
        }
        if (onStatus)
            onStatus(std::nullopt);
        co_return SubscriptionFetchResult{content, nodeTexts::updateServerSuccess()};
    } catch (...) {
        co_return failed(nodeTexts::updateServerFailed());
    }
}

QCoro::Task<SubscriptionFetchResult> updateServersFromSubscription(ScreenContextPtr view) {
    const QString url = storedSubscribeUrl();
    if (!url.trimmed().isEmpty()) {
        SubscriptionFetchResult result = co_await getServerFromURL(url, std::move(view));
        co_return result;
    }
    if (view && !view->mounted())
        co_return failed(nodeTexts::updateServerFailed() + QStringLiteral(": Context is unmounted"));
    co_return failed(nodeTexts::updateServerFailed() + QStringLiteral(": ") + nodeTexts::serverUrlNotFound());
}

} // namespace quolva
