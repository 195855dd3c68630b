#pragma once

// The dashboard's small text helpers: byte counts, the connection time, percents
// and the shortened hardware id. The settings screen uses some of them too.

#include <QString>
#include <chrono>
#include <optional>

namespace quolva {

// The count in the largest unit (B, KB, MB, GB, TB, PB) that keeps it at 1024 or
// below, with two decimals: 0 "0.00 B", 1024 "1024.00 B", 1536 "1.50 KB". Counts past
// 1024 PB stay in PB ("2048.00 PB"); negative counts stay in B.
QString formatBytes(double count);

// "HH:MM:SS", each part at least two digits (100 hours give "100:00:00").
QString durationText(std::chrono::microseconds duration);

// The percent of a fraction: "100%" from 100 on, one decimal below 10 ("9.5%",
// "10.0%" for 9.96), none from 10 ("42%").
QString percentText(double fraction);

// The hardware id as the dashboard shows it: "..." while unknown, whole up to 16
// characters, else the first 8, "…" and the last 6.
QString hardwareIdText(const std::optional<QString>& id);

} // namespace quolva
