#include "SwitchPlanRows.h"

#include "AppStrings.h"
#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QDateTime>
#include <cmath>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

const Json* member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<qint64> integerMember(const Json& object, const char* name) {
    const Json* value = member(object, name);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

// A whole number given as a number (a float without a fraction counts) or not at all.
std::optional<qint64> wholeNumber(const Json* value) {
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    const double number = value->get<double>();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

QString dataText(const Json& subscription) {
    const Json* bytes = member(subscription, "transfer_enable");
    const double value = bytes && bytes->is_number() ? bytes->get<double>() : 0.0;
    const double gigabytes = std::isfinite(value) ? value / 1073741824.0 : 0.0;
    return QString::number(std::round(gigabytes), 'f', 0);
}

QString devicesText(const Json& subscription) {
    std::optional<qint64> limit = wholeNumber(member(subscription, "device_limit"));
    if (!limit) {
        if (const Json* plan = member(subscription, "plan"))
            limit = wholeNumber(member(*plan, "device_limit"));
    }
    return limit ? QString::number(*limit) : QStringLiteral("Unlimited");
}

QString expiryText(const Json& subscription) {
    const Json* expiry = member(subscription, "expired_at");
    if (!expiry)
        return AppStrings().switchPlanLifetime();
    qint64 seconds = 0;
    if (const std::optional<qint64> number = wholeNumber(expiry)) {
        seconds = *number;
    } else if (expiry->is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(expiry->get<std::string>()).trimmed().toLongLong(&ok);
        seconds = ok ? parsed : 0;
    }
    QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    if (!when.isValid())
        when = QDateTime::fromSecsSinceEpoch(0);
    return when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString rowName(const Json& subscription) {
    if (const Json* plan = member(subscription, "plan")) {
        const Json* name = member(*plan, "name");
        if (name && name->is_string())
            return QString::fromStdString(name->get<std::string>());
    }
    return QStringLiteral("Unknown Plan");
}

} // namespace

ActiveSubscription activeSubscriptionOf(const std::optional<QString>& subscribeInfoText) {
    if (!subscribeInfoText)
        return {};
    const Json info = parseOutsideJson(*subscribeInfoText);
    if (info.is_discarded() || !info.is_object())
        return {};
    return {integerMember(info, "subscription_id"), integerMember(info, "plan_id")};
}

ActiveSubscription readActiveSubscription() {
    if (!PreferenceStore::instance())
        return {};
    return activeSubscriptionOf(readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo)));
}

SwitchPlanRow switchPlanRow(const Json& subscription, const ActiveSubscription& active) {
    SwitchPlanRow row;
    row.id = integerMember(subscription, "id");
    row.name = rowName(subscription);
    row.dataText = dataText(subscription);
    row.devicesText = devicesText(subscription);
    row.expiryText = expiryText(subscription);
    if (active.subscriptionId)
        row.active = row.id == active.subscriptionId;
    else if (active.planId)
        row.active = integerMember(subscription, "plan_id") == active.planId;
    return row;
}

} // namespace quolva
