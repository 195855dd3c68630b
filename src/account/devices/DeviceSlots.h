#pragma once

// The plan's device slots, read from the stored subscription info (SUBSCRIBE_INFO).

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The JSON object of a text; none for none, for text that is no JSON and for
// JSON that is no object.
std::optional<nlohmann::ordered_json> parseJsonObject(const std::optional<QString>& text);

// SUBSCRIBE_INFO, parsed; none when missing or not an object.
std::optional<nlohmann::ordered_json> readStoredSubscribeInfo();

// The info's subscription_id, else the stored ACTIVE_SUB_ID; none when neither
// reads as an integer.
std::optional<qint64> activeSubscriptionId(const std::optional<nlohmann::ordered_json>& info);

// The info's device_limit, or the plan's when the info has none (missing or
// null); none when that is not above 0, which means an unlimited plan.
std::optional<qint64> planDeviceLimit(const std::optional<nlohmann::ordered_json>& info);

} // namespace quolva
