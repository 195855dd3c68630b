#pragma once

// What the settings screen's account card and figures show, from the stored
// subscription info and e-mail.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

// The avatar's letters: from the part before the first "@", split at ".", "-",
// "_" and "+", empty parts dropped. One part: its first two characters; two or
// more: the first character of each of the first two; upper case. Empty: none.
QString initialsOf(const QString& email);

// info.plan.name as text when the plan is an object with a name; none otherwise.
std::optional<QString> currentPlanName(const std::optional<nlohmann::ordered_json>& info);

struct AccountCard {
    bool hasPlan = false;
    QString emailText;    // the e-mail, or "—"
    QString planLine;     // the plan's name, or "Auto-renew"
    double barValue = -1; // 0..1 of 30 days; -1: no value (a moving bar)
    QString daysText;
    QString untilText;
    QString capacityText;
    QString usedText;
    QString expiryDaysText;
};

AccountCard accountCard(const std::optional<nlohmann::ordered_json>& info, const QString& email,
                        qint64 nowMs);

// The local date of an integer expiry (epoch seconds) as dd/MM/yyyy; "—" for any
// other value, text included.
QString untilDateText(const nlohmann::ordered_json& expiry);

} // namespace quolva
