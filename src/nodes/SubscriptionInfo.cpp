/*
 * Turns the stored subscription JSON into usage figures, days left and a verdict on connecting.
 * Text is parsed first, and text that is missing or does not hold an object ends as none, false or
 * noSubscription. planUsage draws on member, subscribeCounter and daysUntil, and isDataExhausted
 * reuses its figures, while canConnectFromSubscription applies its own stricter checks. Nothing is
 * kept between calls. The current time comes in as milliseconds but the expiry is in seconds, so
 * comparisons have to scale one of them.
 */
#include "SubscriptionInfo.h"

#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

// The integer of a JSON value as daysUntil reads it: integers directly, anything
// else through its text form; text that does not parse gives 0.
qint64 integerOrTextValue(const Json& value) {
    // Unsigned values above LLONG_MAX are held at that limit; a plain cast would turn them
    // negative, and an expiry far ahead would read as long past.
    if (value.is_number_integer())
        return value.is_number_unsigned()
                   ? qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::uint64_t(LLONG_MAX)))
                   : value.get<qint64>();
    // A float such as 1700000000.0 dumps with its decimal point, which toLongLong refuses, so it
    // ends as 0, as do true and false.
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::fromStdString(value.dump());
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Null and missing look the same to callers. The pointer refers into object, so it is valid only
// while that object lives unchanged.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

QString formatBytes(double count) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    double value = count;
    int unit = 0;
    // 5000000 is divided twice, to 4882.81 and then 4.77, giving "4.77 MB". The bound on unit
    // keeps the index inside the table of names.
    while (value > 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

std::optional<qint64> daysUntil(const nlohmann::ordered_json& expiry, qint64 nowMs) {
    if (expiry.is_null() || expiry.is_discarded())
        return std::nullopt;
    const qint64 seconds = integerOrTextValue(expiry);
    // In real numbers: an expiry far in the past or future must not overflow.
    const double x = (double(seconds) * 1000.0 - double(nowMs)) / 86400000.0;
    // Rounds away from zero: 36 hours ahead is 1.5 and gives 2, 36 hours past is -1.5 and gives
    // -2.
    const double rounded = x >= 0 ? std::ceil(x) : std::floor(x);
    if (rounded >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (rounded <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

std::optional<nlohmann::ordered_json> parseSubscribeInfo(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    Json info = parseOutsideJson(*text);
    if (info.is_discarded() || !info.is_object())
        return std::nullopt;
    return info;
}

std::optional<nlohmann::ordered_json> subscribeInfoToStore(const nlohmann::ordered_json& answer,
                                                           qint64 nowMs) {
    if (answer.is_null())
        return std::nullopt;
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    Json info = Json::object();
    // A plan that is present but null also passes, so the data is kept and planUsage later reports
    // hasPlan as false.
    if (data != answer.end() && data->is_object() && data->contains("plan"))
        info = *data;
    info["time"] = nowMs;
    return info;
}

std::optional<nlohmann::ordered_json> readSubscribeInfo() {
    if (!PreferenceStore::instance())
        return std::nullopt;
    return parseSubscribeInfo(readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo)));
}

qint64 subscribeCounter(const nlohmann::ordered_json& info, const char* name) {
    const Json* value = member(info, name);
    if (!value)
        return 0;
    if (value->is_number_integer())
        return integerOrTextValue(*value);
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (!std::isfinite(number))
            return 0;
        // 2^63 is about 9.223e18, and converting a double outside the qint64 range is undefined,
        // so values are cut off a little before the limits.
        if (number >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (number <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    if (value->is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

PlanUsage planUsage(const std::optional<nlohmann::ordered_json>& info, qint64 nowMs) {
    PlanUsage usage;
    if (!info || !info->is_object())
        return usage;
    usage.hasPlan = member(*info, "plan") != nullptr;
    const Json* id = member(*info, "user_id");
    if (!id)
        id = member(*info, "id");
    if (id)
        usage.idText = id->is_string() ? QString::fromStdString(id->get<std::string>())
                                       : QString::fromStdString(id->dump());
    const auto expiry = info->find("expired_at");
    usage.days = expiry == info->end() ? std::nullopt : daysUntil(*expiry, nowMs);
    const qint64 up = subscribeCounter(*info, "u");
    const qint64 down = subscribeCounter(*info, "d");
    // Saturating: counters near either integer limit must not wrap.
    if (__builtin_add_overflow(up, down, &usage.used))
        usage.used = up > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    usage.total = subscribeCounter(*info, "transfer_enable");
    usage.unlimited = usage.total < 1;
    // With u 30, d 90 and transfer_enable 100, used is 120, the fraction 1.2 is clamped to 1 and
    // exhausted is true. Skipping unlimited plans also avoids dividing by zero.
    if (!usage.unlimited)
        usage.fraction = std::clamp(double(usage.used) / double(usage.total), 0.0, 1.0);
    usage.exhausted = !usage.unlimited && usage.used >= usage.total;
    usage.expired = usage.days && *usage.days < 0;
    return usage;
}

SubscriptionVerdict canConnectFromSubscription(const std::optional<QString>& infoText, qint64 nowMs) {
    if (!infoText)
        return SubscriptionVerdict::noSubscription;
    const Json info = parseOutsideJson(*infoText);
    if (info.is_discarded() || !info.is_object())
        return SubscriptionVerdict::noSubscription;
    if (!member(info, "plan"))
        return SubscriptionVerdict::noSubscription;
    const Json* expiry = member(info, "expired_at");
    if (!expiry)
        return SubscriptionVerdict::canConnect;
    // Stricter than daysUntil: an expiry held as text or as a fraction gives noSubscription here,
    // even if it lies ahead.
    if (!expiry->is_number_integer())
        return SubscriptionVerdict::noSubscription;
    // With now at 1700000000500 ms, an expiry of 1700000000 s ties on whole seconds, and
    // 1700000000000 < 1700000000500 makes it expired. The multiplication runs only on such a tie,
    // when seconds is small enough.
    const qint64 seconds = integerOrTextValue(*expiry);
    // seconds * 1000 < now, without overflow for absurd values.
    if (seconds < nowMs / 1000 || (seconds == nowMs / 1000 && seconds * 1000 < nowMs))
        return SubscriptionVerdict::expired;
    return SubscriptionVerdict::canConnect;
}

SubscriptionVerdict canConnectFromStoredSubscription() {
    return canConnectFromSubscription(readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo)),
                                      QDateTime::currentMSecsSinceEpoch());
}

bool isDataExhausted(const std::optional<QString>& infoText) {
    const auto info = parseSubscribeInfo(infoText);
    if (!info)
        return false;
    // Only used and total are read, and neither depends on the time, so 0 is enough.
    const PlanUsage usage = planUsage(info, 0);
    return usage.total >= 1 && usage.used >= usage.total;
}

bool isDataExhausted() {
    if (!PreferenceStore::instance())
        return false;
    return isDataExhausted(readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo)));
}

} // namespace quolva
