#pragma once

// The plans of the backend's plan list as the plan sheet shows them.

#include <QString>
#include <nlohmann/json.hpp>

namespace quolva {

// The one plan the app offers for sale.
inline constexpr int kOfferedPlanId = 15;

// Whether the plan map's `id` is the offered plan's.
bool isOfferedPlan(const nlohmann::ordered_json& plan);

// The plan's `id`, or -1 when it has none.
int planId(const nlohmann::ordered_json& plan);

// The plan's `name`, or "Plan" when it has none.
QString planDisplayName(const nlohmann::ordered_json& plan);

// The price of a plan: the first number among `one_day_price`, `month_price` and
// `onetime_price` (null or absent ones are passed over; 0 when there is none), in
// hundredths of the currency unit, as whole units with "," between groups of three
// digits, followed by "đ": a `month_price` of 5000000 shows "50,000đ". Floating-point
// noise (1989.9999999999998) does not lose a unit.
QString planPriceText(const nlohmann::ordered_json& plan);

// A whole number with "," between groups of three digits: 1234567 -> "1,234,567".
QString groupedDigits(qint64 value);

} // namespace quolva
