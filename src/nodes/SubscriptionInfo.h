#pragma once

// Reading the stored subscription info (SUBSCRIBE_INFO): the plan usage figures,
// the days left and the verdict on whether the plan allows a connection. The
// dashboard and the settings screen show them.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The count in the largest unit (B, KB, MB, GB, TB, PB) that keeps it at 1024 or
// below, with two decimals: 0 "0.00 B", 1024 "1024.00 B", 1536 "1.50 KB". Counts past
// 1024 PB stay in PB ("2048.00 PB"); negative counts stay in B.
QString formatBytes(double count);

// Whole days from now until the expiry (epoch seconds): rounded up when ahead,
// down when past, so an expiry one second ago is -1 and one exactly now is 0.
// None for a missing or null expiry. A value that is not an integer is read as
// decimal text; text that does not parse counts as 0 (long expired).
std::optional<qint64> daysUntil(const nlohmann::ordered_json& expiry, qint64 nowMs);

// SUBSCRIBE_INFO as an object; none when missing, not JSON or not an object.
std::optional<nlohmann::ordered_json> parseSubscribeInfo(const std::optional<QString>& text);

// What a user/getSubscribe answer leaves under SUBSCRIBE_INFO: its data with "time"
// (ms since the epoch) added last when the data is an object with a plan member,
// else only {"time": ...}; none for an empty answer.
std::optional<nlohmann::ordered_json> subscribeInfoToStore(const nlohmann::ordered_json& answer,
                                                           qint64 nowMs);
std::optional<nlohmann::ordered_json> readSubscribeInfo();

// A counter of the subscription info ("u", "d", "transfer_enable"): an integer as
// it is, a fractional number cut to its whole part, decimal text parsed; anything
// else, missing or null, 0.
qint64 subscribeCounter(const nlohmann::ordered_json& info, const char* member);

// The plan usage figures of the dashboard's usage card and the settings screen.
struct PlanUsage {
    bool hasPlan = false;       // info present and its plan not null
    QString idText;             // user_id, else id, else ""
    std::optional<qint64> days; // daysUntil(expired_at); none: lifetime
    qint64 used = 0;            // u + d
    qint64 total = 0;           // transfer_enable
    bool unlimited = true;      // total < 1
    double fraction = 0;        // used / total within 0..1; 0 when unlimited
    bool exhausted = false;     // not unlimited and used >= total
    bool expired = false;       // days < 0
    bool showCard() const { return hasPlan && (exhausted || expired); }
};
PlanUsage planUsage(const std::optional<nlohmann::ordered_json>& info, qint64 nowMs);

// Whether the stored plan lets a connection start.
enum class SubscriptionVerdict {
    canConnect,
    noSubscription, // also for info that cannot be read
    expired,
};
SubscriptionVerdict canConnectFromSubscription(const std::optional<QString>& infoText, qint64 nowMs);
// The verdict on the stored SUBSCRIBE_INFO now.
SubscriptionVerdict canConnectFromStoredSubscription();

// transfer_enable >= 1 and u + d >= transfer_enable in the stored info.
bool isDataExhausted(const std::optional<QString>& infoText);
bool isDataExhausted();

} // namespace quolva
