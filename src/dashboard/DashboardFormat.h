#pragma once

// The dashboard's small text helpers: byte counts, the connection time, percents
// and the shortened hardware id. The settings screen uses some of them too.

#include "SubscriptionInfo.h" // formatBytes

#include <QString>
#include <chrono>
#include <optional>

namespace quolva {

// "HH:MM:SS", each part at least two digits (100 hours give "100:00:00").
QString durationText(std::chrono::microseconds duration);

// The percent of a fraction: "100%" from 100 on, one decimal below 10 ("9.5%",
// "10.0%" for 9.96), none from 10 ("42%").
QString percentText(double fraction);

// The hardware id as the dashboard shows it: "..." while unknown, whole up to 16
// characters, else the first 8, "…" and the last 6.
QString hardwareIdText(const std::optional<QString>& id);

} // namespace quolva
