#pragma once

// Fetching the subscription content from its URL and storing the server list
// it decodes to.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quolva {

// The kinds of toast a screen shows; same values, in the same order, as the UI's ToastType.
enum class ToastKind { err, info, success };

// What the subscription operations need from the screen that started them. The
// screens implement it; the operations hold it by shared pointer across their
// asynchronous steps, so an implementation must stay safe to call after its screen
// has gone (mounted() then answers false and nothing else is called).
class SubscriptionView {
public:
    virtual ~SubscriptionView() = default;

    // Whether the screen is still shown. Checked after every asynchronous step,
    // before anything the user would see.
    virtual bool mounted() const = 0;
    // A toast that replaces any toast on screen.
    virtual void showToast(ToastKind kind, const QString& text) = 0;
    // Stamps the dashboard model's time of the last refresh; screens without a
    // dashboard model ignore it.
    virtual void markRefreshedNow() {}
};

using SubscriptionViewPtr = std::shared_ptr<SubscriptionView>;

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
QCoro::Task<SubscriptionFetchResult> getServerFromURL(QString url, SubscriptionViewPtr view = {},
                                                      StatusCallback onStatus = {});

// getServerFromURL for the subscribe_url of the stored SUBSCRIBE_INFO, without a
// status callback. Without a URL no request is made: "Update Server Failed: Context is
// unmounted" when the view has gone, else "Update Server Failed: URL not found".
QCoro::Task<SubscriptionFetchResult> updateServersFromSubscription(SubscriptionViewPtr view);

} // namespace quolva
