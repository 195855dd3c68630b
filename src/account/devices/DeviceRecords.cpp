/*
 * Turns parsed backend answers into device records, accepting numbers sent as text and members
 * that are missing. parseDeviceList checks the outer shape, has deviceOf read each object, then
 * filters and sorts. The value readers underneath fall back to none, 0 or empty text, so a missing
 * or null member does not reject the whole list.
 */
#include "DeviceRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quolva {

using json = nlohmann::ordered_json;

namespace {

// The text form of a JSON value: a string's own text, else its compact JSON.
QString textForm(const json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

std::optional<qint64> truncated(double number) {
    // NaN compares false with both bounds below and would otherwise reach the cast.
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::trunc(number);
    // Outside the range of a 64-bit integer the cast would be undefined.
    if (whole < -9.2e18 || whole > 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

UserDevice deviceOf(const json& entry) {
    const auto member = [&entry](const char* name) -> const json& {
        static const json absent;
        const auto it = entry.find(name);
        return it == entry.end() ? absent : *it;
    };
    UserDevice device;
    device.id = toIntOrZero(member("id"));
    device.subscriptionId = toIntOrZero(member("subscription_id"));
    device.hwidHint = trimmedTextOrEmpty(member("hwid_hint"));
    device.deviceName = trimmedTextOrEmpty(member("device_name"));
    device.lastIp = trimmedTextOrEmpty(member("last_ip"));
    device.lastSeenAt = toIntOrZero(member("last_seen_at"));
    return device;
}

} // namespace

std::optional<qint64> toIntOrNull(const json& value) {
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (value.is_number_integer()) {
        // A larger unsigned value would not fit and could come out negative.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.get<qint64>();
    }
    if (value.is_number_float())
        return truncated(value.get<double>());
    bool ok = false;
    // The whole text must be a number: " 42 " gives 42, while "4.5", "true" and an empty string
    // give none.
    const qint64 parsed = textForm(value).trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return parsed;
}

qint64 toIntOrZero(const json& value) {
    return toIntOrNull(value).value_or(0);
}

QString trimmedTextOrEmpty(const json& value) {
    if (value.is_null() || value.is_discarded())
        return {};
    return textForm(value).trimmed();
}

std::optional<QList<UserDevice>> parseDeviceList(const json& answer) {
    if (!answer.is_object())
        return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return std::nullopt;
    QList<UserDevice> devices;
    for (const json& entry : *data) {
        if (!entry.is_object())
            continue;
        UserDevice device = deviceOf(entry);
        // A missing or unreadable id was read as 0 and is dropped here.
        if (device.id >= 1 && device.subscriptionId >= 1)
            devices.append(std::move(device));
    }
    // Stable, so devices with equal times keep the backend's order; an unknown time (0) sorts
    // after every positive one.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const UserDevice& a, const UserDevice& b) { return a.lastSeenAt > b.lastSeenAt; });
    return devices;
}

bool isRemovalConfirmed(const json& answer) {
    if (!answer.is_object())
        return false;
    const auto data = answer.find("data");
    // The type test comes first because get<bool>() throws on another type; 1 or "true" therefore
    // does not confirm.
    return data != answer.end() && data->is_boolean() && data->get<bool>();
}

} // namespace quolva
