#include "AccountServices.h"

#include <QDesktopServices>

#if __has_include("SubscriptionInfoService.h")
#include "SubscriptionInfoService.h"
#define QUOLVA_HAVE_SUBSCRIPTION_INFO 1
#else
#define QUOLVA_HAVE_SUBSCRIPTION_INFO 0
#endif

namespace quolva {

namespace {

SubscriptionFetcher& fetcherSlot() {
    static SubscriptionFetcher fetcher;
    return fetcher;
}

UrlOpener& openerSlot() {
    static UrlOpener opener;
    return opener;
}

} // namespace

void setSubscriptionFetcher(SubscriptionFetcher fetcher) {
    fetcherSlot() = std::move(fetcher);
}

QCoro::Task<bool> fetchSubscriptionForSignIn(BackendEndpoints endpoints, QPointer<QObject> screen,
                                             SubscriptionCallbacks callbacks) {
    // Copied: a test or the app may install another fetcher while this one runs.
    const SubscriptionFetcher fetcher = fetcherSlot();
    if (fetcher) {
        const bool fetched = co_await fetcher(std::move(endpoints), std::move(screen), std::move(callbacks));
        co_return fetched;
    }
#if QUOLVA_HAVE_SUBSCRIPTION_INFO
    SubscriptionInfoCallbacks forwarded;
    forwarded.onStatus = std::move(callbacks.onStatus);
    forwarded.onDone = std::move(callbacks.onDone);
    forwarded.onSessionExpired = std::move(callbacks.onSessionExpired);
    const bool fetched =
        co_await fetchUserSubscription(std::move(endpoints), screenContextOf(screen), std::move(forwarded));
    co_return fetched;
#else
    if (callbacks.onDone)
        callbacks.onDone();
    co_return false;
#endif
}

void setUrlOpener(UrlOpener opener) {
    openerSlot() = std::move(opener);
}

bool openExternalUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    if (const UrlOpener& opener = openerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

QUrl webRegisterUrl(const BackendEndpoints& endpoints) {
    return QUrl(withoutTrailingSlashes(endpoints.siteUrl) + QStringLiteral("/#/register"));
}

} // namespace quolva
