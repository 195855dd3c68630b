/*
 * Turns one plan's JSON into the id, name and price text that a plan row shows. Each reader checks
 * the type before it converts, so a plan that is no object, or lacks a field, gives a fallback
 * instead of an exception. A price passes through wholeUnits and then groupedDigits.
 */
#include "PlanCatalog.h"

#include "AppStrings.h"

#include <cmath>
#include <limits>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

// Hundredths of the currency unit to whole units, the fraction dropped. A value a hair
// below a whole unit (binary rounding of a decimal price) counts as that unit.
qint64 wholeUnits(double hundredths) {
    if (!std::isfinite(hundredths))
        return 0;
    const double units = hundredths / 100.0;
    const double limit = double(std::numeric_limits<qint64>::max() / 2);
    // Clamped first, because casting a double beyond the qint64 range is undefined.
    if (std::fabs(units) >= limit)
        return units < 0 ? -qint64(limit) : qint64(limit);
    constexpr double kNoise = 1e-6;
    // The nudge goes away from zero: 1989.9999999999998 gives 1990, while 1989.5 still gives 1989.
    return qint64(units < 0 ? std::ceil(units - kNoise) : std::floor(units + kNoise));
}

} // namespace

int planId(const Json& plan) {
    if (!plan.is_object())
        return -1;
    const auto id = plan.find("id");
    if (id == plan.end() || !id->is_number())
        return -1;
    const double value = id->get<double>();
    // 15.0 counts as 15, 15.5 as no id; the range is tested before the cast.
    if (value != std::floor(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return -1;
    return int(value);
}

bool isOfferedPlan(const Json& plan) {
    return planId(plan) == kOfferedPlanId;
}

QString planDisplayName(const Json& plan) {
    if (plan.is_object()) {
        const auto name = plan.find("name");
        if (name != plan.end() && name->is_string())
            return QString::fromStdString(name->get<std::string>());
    }
    return AppStrings().payDefaultPlan();
}

QString groupedDigits(qint64 value) {
    QString digits = QString::number(value < 0 ? -value : value);
    // Works from the right, so earlier positions stay valid: 1234567 gets its commas at 4, then 1.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString planPriceText(const Json& plan) {
    double hundredths = 0;
    if (plan.is_object()) {
        for (const char* key : {"one_day_price", "month_price", "onetime_price"}) {
            const auto price = plan.find(key);
            if (price != plan.end() && price->is_number()) {
                hundredths = price->get<double>();
                // The first numeric key wins, even when its value is 0.
                break;
            }
        }
    }
    return groupedDigits(wholeUnits(hundredths)) + QStringLiteral("đ");
}

} // namespace quolva
