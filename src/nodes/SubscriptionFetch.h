#pragma once

// Fetching the subscription content from its URL and storing the server list
// it decodes to.

#include "ScreenContext.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace quolva {

// A status line for the caller to show, or none when a step is over.
using StatusCallback = std::function<void(const std::optional<QString>& status)>;

// The outcome of a subscription fetch: the content as received and the message for
// the user. content is none when the fetch failed or the content held no server.
struct SubscriptionFetchResult {
    std::optional<QString> content;
    QString message;

    bool ok() const { return content.has_value(); }
};

// Fetches the subscription content at url through the backend client (so it carries
// the token and the device headers; a URL that is not https is refused), decodes it and, when it yields at
// least one server, stores the list, stamps TIME_SERVER, calls onStatus with no text and, while the view is
// mounted, its markRefreshedNow. Content without a server keeps the stored list and TIME_SERVER as they were
// and counts as a failure. Messages: "Update Server Successfully !!"; "Invalid device or server error" for a
// 403 answer while the view is mounted; "Update Server Failed" otherwise. Never throws.
QCoro::Task<SubscriptionFetchResult> getServerFromURL(QString url, ScreenContextPtr view = {},
                                                      StatusCallback onStatus = {});

// getServerFromURL for the subscribe_url of the stored SUBSCRIBE_INFO, without a
// status callback. Without a URL no request is made: "Update Server Failed: Context is
// unmounted" when the view has gone, else "Update Server Failed: URL not found".
QCoro::Task<SubscriptionFetchResult> updateServersFromSubscription(ScreenContextPtr view);

} // namespace quolva
