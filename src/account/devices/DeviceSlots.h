#pragma once

// The plan's device slots, read from the stored subscription info (SUBSCRIBE_INFO).

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The info itself is read with readSubscribeInfo / parseSubscribeInfo
// (SubscriptionInfo.h): an object, or none.

// The info's subscription_id, else the stored ACTIVE_SUB_ID; none when neither
// reads as an integer.
std::optional<qint64> activeSubscriptionId(const std::optional<nlohmann::ordered_json>& info);

// The info's device_limit, or the plan's when the info has none (missing or
// null); none when that is not above 0, which means an unlimited plan.
std::optional<qint64> planDeviceLimit(const std::optional<nlohmann::ordered_json>& info);

} // namespace quolva
