#pragma once

// The account's subscriptions: loading their list and making another one the
// active subscription.

#include "SubscriptionFetch.h"

#include <QCoroTask>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The state of the switch-subscription sheet, which the sheet implements. Each setter
// redraws the sheet. As with any ScreenContext, calls after the sheet has gone must
// be harmless; the operations check mounted() before anything the user would see.
class SubscriptionSheet : public ScreenContext {
public:
    virtual void setLoading(bool loading) = 0;
    virtual bool busy() const = 0;
    virtual void setBusy(bool busy) = 0;
    // Replaces the shown list as a whole with the `data` array of the list answer.
    virtual void setSubscriptions(const nlohmann::ordered_json& subscriptions) = 0;
    // The opener's callback after a switch (the settings screen redraws).
    virtual void onSwitched() = 0;
    // Closes the sheet with the result.
    virtual void close(bool result) = 0;
};

using SubscriptionSheetPtr = std::shared_ptr<SubscriptionSheet>;

// GET api/v3/user/subscription/fetch: the answer's body, or none after a failed
// request, which shows an error toast of its message while the view is mounted.
QCoro::Task<std::optional<nlohmann::ordered_json>> requestSubscriptionList(ScreenContextPtr view);

// Sets loading, fetches the list and, while the sheet is shown, replaces the
// subscriptions when the answer's `data` is a list and clears loading.
QCoro::Task<> fetchSubscriptionList(SubscriptionSheetPtr sheet);

// GET api/v3/user/getSubscribe for the id: the answer's body, or none after a failed
// request, which shows an error toast of its message while the view is mounted.
QCoro::Task<std::optional<nlohmann::ordered_json>> requestSubscriptionInfo(qint64 subscriptionId,
                                                                           ScreenContextPtr view);

// Makes the subscription the active one: nothing while the sheet is busy; otherwise
// fetches its info and stores it (with "time" in ms) under SUBSCRIBE_INFO and the id
// as decimal text under ACTIVE_SUB_ID and announces it (SubscriptionSwitchNotice,
// whether or not the sheet is still shown), then, while the sheet is shown, toasts "Plan
// switched successfully!", calls onSwitched and closes the sheet with true. An
// answer without data toasts "Failed to switch plan" (info). When a store write fails
// both entries are put back as they were and "Failed to switch plan" is toasted as
// an error. Busy is cleared at the end while the sheet is shown. True when switched.
// The server list follows at the next refresh of the subscription info.
QCoro::Task<bool> switchSubscription(SubscriptionSheetPtr sheet, qint64 subscriptionId);

} // namespace quolva
