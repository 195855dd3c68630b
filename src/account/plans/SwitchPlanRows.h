#pragma once

// The rows of the switch-subscription sheet, from the backend's subscription maps and
// the active subscription of the stored subscription info.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// Which subscription is active: SUBSCRIBE_INFO's `subscription_id` and `plan_id`, each
// none when the entry, its JSON or that integer member is missing.
struct ActiveSubscription {
    std::optional<qint64> subscriptionId;
    std::optional<qint64> planId;
};

ActiveSubscription readActiveSubscription();
ActiveSubscription activeSubscriptionOf(const std::optional<QString>& subscribeInfoText);

struct SwitchPlanRow {
    std::optional<qint64> id; // the subscription id to switch to; none when the map has none
    QString name;
    QString dataText;    // whole GB (2^30 bytes), rounded
    QString devicesText; // own limit, else the plan's, else "Unlimited"
    QString expiryText;  // dd/MM/yyyy in local time, or "Lifetime"
    bool active = false;
};

SwitchPlanRow switchPlanRow(const nlohmann::ordered_json& subscription, const ActiveSubscription& active);

} // namespace quolva
