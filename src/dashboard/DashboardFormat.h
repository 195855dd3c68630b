#pragma once

// The dashboard's small pure helpers: byte counts, days left, the connection time,
// the plan usage figures read from the stored subscription info, and the verdict
// on whether the plan allows a connection. The settings screen uses some of them too.

#include <QString>
#include <chrono>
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

// "HH:MM:SS", each part at least two digits (100 hours give "100:00:00").
QString durationText(std::chrono::microseconds duration);

// The percent of a fraction: "100%" from 100 on, one decimal below 10 ("9.5%",
// "10.0%" for 9.96), none from 10 ("42%").
QString percentText(double fraction);

// The hardware id as the dashboard shows it: "..." while unknown, whole up to 16
// characters, else the first 8, "…" and the last 6.
QString hardwareIdText(const std::optional<QString>& id);

// SUBSCRIBE_INFO as an object; none when missing, not JSON or not an object.
std::optional<nlohmann::ordered_json> parseSubscribeInfo(const std::optional<QString>& text);
std::optional<nlohmann::ordered_json> readSubscribeInfo();

// A counter of the subscription info ("u", "d", "transfer_enable"): an integer as
// it is, a fractional number cut to its whole part, decimal text parsed; anything
// else, missing or null, 0.
qint64 subscribeCounter(const nlohmann::ordered_json& info, const char* member);

// The plan usage figures of the dashboard's usage card.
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

// Whether the stored plan lets a connection start: 0 yes, 1 no plan (also for
// info that cannot be read), 2 expired.
int canConnectFromSubscription(const std::optional<QString>& infoText, qint64 nowMs);

// transfer_enable >= 1 and u + d >= transfer_enable in the stored info.
bool isDataExhausted(const std::optional<QString>& infoText);
bool isDataExhausted();

} // namespace quolva
