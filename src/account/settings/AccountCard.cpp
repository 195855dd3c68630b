#include "AccountCard.h"

#include "AppStrings.h"
#include "SubscriptionInfo.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace quolva {

namespace {

const QString kDash = QStringLiteral("\u2014");

// Past the last moment a date can hold (8,640,000,000,000 s from 1970) no date is shown.
constexpr qint64 kLastRepresentableSecond = 8'640'000'000'000LL;

} // namespace

QString initialsOf(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    const QString local = at >= 0 ? email.left(at) : email;
    static const QRegularExpression separators(QStringLiteral("[.\\-_+]"));
    QStringList parts;
    for (const QString& part : local.split(separators)) {
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return QString();
    if (parts.size() == 1)
        return parts.first().left(2).toUpper();
    return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
}

std::optional<QString> currentPlanName(const std::optional<nlohmann::ordered_json>& info) {
    if (!info || !info->is_object())
        return std::nullopt;
    const auto plan = info->find("plan");
    if (plan == info->end() || !plan->is_object())
        return std::nullopt;
    const auto name = plan->find("name");
    if (name == plan->end() || name->is_null())
        return std::nullopt;
    if (name->is_string())
        return QString::fromStdString(name->get<std::string>());
    return QString::fromStdString(name->dump());
}

QString untilDateText(const nlohmann::ordered_json& expiry) {
    if (!expiry.is_number_integer())
        return kDash;
    if (expiry.is_number_unsigned() && expiry.get<std::uint64_t>() > std::uint64_t(kLastRepresentableSecond))
        return kDash;
    const qint64 seconds = expiry.get<qint64>();
    if (seconds > kLastRepresentableSecond || seconds < -kLastRepresentableSecond)
        return kDash;
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

AccountCard accountCard(const std::optional<nlohmann::ordered_json>& info, const QString& email,
                        qint64 nowMs) {
    const AppStrings texts;
    const PlanUsage usage = planUsage(info, nowMs);
    const nlohmann::ordered_json expiry =
        info ? info->value("expired_at", nlohmann::ordered_json()) : nullptr;
    const bool lifetime = usage.hasPlan && !usage.days;

    AccountCard card;
    card.hasPlan = usage.hasPlan;
    card.emailText = email.isEmpty() ? kDash : email;
    card.planLine = currentPlanName(info).value_or(texts.settingsAutoRenew());
    if (usage.hasPlan && usage.days)
        card.barValue = double(std::clamp<qint64>(*usage.days, 0, 30)) / 30.0;

    if (!usage.hasPlan) {
        card.daysText = kDash;
        card.expiryDaysText = kDash;
    } else if (lifetime) {
        card.daysText = texts.settingsLifetime();
        card.expiryDaysText = QStringLiteral("\u221E");
    } else if (*usage.days < 0) {
        card.daysText = texts.settingsExpired();
        card.expiryDaysText = QStringLiteral("0");
    } else {
        card.daysText = texts.settingsDaysLeft() + u' ' + QString::number(*usage.days);
        card.expiryDaysText = QString::number(*usage.days);
    }
    card.untilText = lifetime ? texts.settingsLifetime() : untilDateText(expiry);

    if (!usage.hasPlan)
        card.capacityText = kDash;
    else
        card.capacityText = usage.total > 0 ? formatBytes(double(usage.total)) : QStringLiteral("\u221E");
    card.usedText = usage.hasPlan && usage.used > 0 ? formatBytes(double(usage.used)) : kDash;
    return card;
}

} // namespace quolva
