#pragma once

#include "BackendEndpoints.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quolva {

// What the sign-in hands to the subscription refresh: a status line to show
// (none when a step is over), the completion, and the expired-session notice.
struct SubscriptionCallbacks {
    std::function<void(const std::optional<QString>& status)> onStatus;
    std::function<void()> onDone;
    std::function<void()> onSessionExpired;
};

// Brings the account's subscription info up to date for a screen (the one that
// toasts and that must still be shown): true when an answer was processed.
using SubscriptionFetcher = std::function<QCoro::Task<bool>(
    BackendEndpoints endpoints, QPointer<QObject> screen, SubscriptionCallbacks callbacks)>;

// The refresh the sign-in runs: the fetcher set here (tests set one), else the
// app's fetchUserSubscription when it is part of the build, else a stand-in that
// calls onDone at once and answers false.
void setSubscriptionFetcher(SubscriptionFetcher fetcher);
QCoro::Task<bool> fetchSubscriptionForSignIn(BackendEndpoints endpoints, QPointer<QObject> screen,
                                             SubscriptionCallbacks callbacks);

// Opens a link in the user's browser (external-application mode); false when the
// desktop could not open it. Tests replace the opener to record the links.
using UrlOpener = std::function<bool(const QUrl& url)>;
void setUrlOpener(UrlOpener opener); // an empty opener restores the desktop's
bool openExternalUrl(const QUrl& url);

// The web client's registration page: the site's address followed by "/#/register".
QUrl webRegisterUrl(const BackendEndpoints& endpoints);

} // namespace quolva
