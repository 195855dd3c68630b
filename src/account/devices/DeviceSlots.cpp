/*
 * Reads the active subscription and the device limit from the subscription info, with toIntOrNull
 * accepting numbers and numeric text alike.
 */
#include "DeviceSlots.h"

#include "DeviceRecords.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

namespace quolva {

using json = nlohmann::ordered_json;

std::optional<qint64> activeSubscriptionId(const std::optional<json>& info) {
    if (info) {
        const auto member = info->find("subscription_id");
        if (member != info->end()) {
            if (const auto id = toIntOrNull(*member))
                return id;
        }
    }
    const std::optional<QString> stored = readEncryptedString(QString::fromLatin1(prefs::kActiveSubId));
    if (!stored)
        return std::nullopt;
    // Wrapped as a JSON string to reuse the same reader: "17" gives 17, "abc" none.
    return toIntOrNull(json(stored->toStdString()));
}

std::optional<qint64> planDeviceLimit(const std::optional<json>& info) {
    if (!info)
        return std::nullopt;
    json limit;
    const auto own = info->find("device_limit");
    // Only a missing or null limit falls back to the plan: an own limit of 0 hides a plan limit of
    // 5 and yields none.
    if (own != info->end() && !own->is_null()) {
        limit = *own;
    } else {
        const auto plan = info->find("plan");
        if (plan != info->end() && plan->is_object())
            limit = plan->value("device_limit", json());
    }
    const std::optional<qint64> value = toIntOrNull(limit);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

} // namespace quolva
