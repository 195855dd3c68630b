#pragma once

// Bringing the account's subscription info (SUBSCRIBE_INFO) and, through it, the
// server list up to date.

#include "SubscriptionFetch.h"

#include <BackendEndpoints.h>
#include <QCoroTask>
#include <functional>

namespace quolva {

// The caller's callbacks; each may be left empty.
struct SubscriptionInfoCallbacks {
    // Status lines, in this order when they occur: "Value result is null"; "No Data - No
    // Server Available, Login Account First !!"; "Account is expired"; "Getting
    // Server..."; none from the server list refresh once its list is stored; none when
    // the step is over; or, for a failed request, the translated error message.
    StatusCallback onStatus;
    // After an answer was processed, and after a failed request (after its status
    // line); not after an empty answer.
    std::function<void()> onDone;
    // The backend refused the session (403), before the error's status line.
    std::function<void()> onSessionExpired;
};

// Asks the backend for the account's subscription: the one whose id ACTIVE_SUB_ID
// holds (decimal text), else the one api/v3/user/info names, else the backend's
// choice. Stores the answer's data with a "time" member (ms since the epoch) under
// SUBSCRIBE_INFO, or only {"time": ...} when the answer has no data object with a
// plan. With a plan, refreshes the server list from its subscribe_url
// (getServerFromURL); an expired plan also shows an info toast while the view is
// mounted. True when an answer was processed; false when the answer was empty or the
// request failed. Never throws.
QCoro::Task<bool> fetchUserSubscription(BackendEndpoints endpoints, ScreenContextPtr view = {},
                                        SubscriptionInfoCallbacks callbacks = {});

} // namespace quolva
