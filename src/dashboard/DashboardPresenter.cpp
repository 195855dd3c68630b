/*
 * Picks the page's texts and colours from the values passed in, where the first matching test wins
 * if several states hold at once. The results build on each other: effectiveLoadBalanced decides
 * the mode, effectiveProfile needs that mode, and shownEntry takes both to give the entry from
 * which serverFlag and serverTitle read. What is known of a connection that is up or on its way
 * takes precedence over the stored settings, so the page describes what runs and not what the next
 * connect would use.
 */
#include "DashboardPresenter.h"

#include "AppStrings.h"
#include "DashboardFormat.h"

namespace quolva::dashboardPresenter {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString headline(bool connecting, bool cooldown, bool connected) {
    const AppStrings strings;
    if (connecting)
        return strings.homeConnecting();
    if (cooldown)
        return strings.homePleaseWait();
    if (connected)
        return strings.connected();
    return strings.homeDisconnected();
}

QString ipLine(bool connected, const std::optional<QString>& ip, const std::optional<QString>& location) {
    const AppStrings strings;
    const QString label = connected ? strings.homeIpNew() : strings.homeIpReal();
    if (!ip)
        return label + kSeparator + strings.homeIpChecking();
    QString line = label + kSeparator + *ip;
    // A location without an address is not shown, because the return above comes first.
    if (location)
        line += kSeparator + *location;
    return line;
}

QString timeText(bool connected, const QString& durationText) {
    return connected ? durationText : QStringLiteral("00:00:00");
}

QString trafficText(bool connected, qint64 bytes) {
    return connected ? formatBytes(double(bytes)) : QStringLiteral("--");
}

bool effectiveLoadBalanced(ConnectionState state, std::optional<bool> connectedLoadBalanced,
                           bool loadBalancedSetting) {
    // Example: the connection was built for one server and the setting is then switched to
    // balancing; the page stays in single-server mode until the state is disconnected.
    if (state != ConnectionState::disconnected && connectedLoadBalanced)
        return *connectedLoadBalanced;
    return loadBalancedSetting;
}

LoadBalancingProfile effectiveProfile(ConnectionState state, bool effectiveLoadBalanced,
                                      std::optional<int> connectedProfileIndex, int storedProfileIndex) {
    // An unknown index also falls through to the stored profile.
    if (state != ConnectionState::disconnected && effectiveLoadBalanced && connectedProfileIndex)
        return loadBalancingProfileAt(*connectedProfileIndex);
    return loadBalancingProfileAt(storedProfileIndex);
}

ServerEntry shownEntry(bool loadBalanced, const LoadBalancingProfile& profile,
                       const ServerSelection& selection) {
    if (!loadBalanced)
        return currentServerEntry(selection.selectedIndex, selection.servers);
    ServerEntry entry;
    entry.flag = QString::fromLatin1(kAutoFlag);
    entry.name = profile.title;
    entry.info = profile.description;
    return entry;
}

QString serverFlag(const ServerEntry& entry) {
    return entry.flag.value_or(QStringLiteral("VN"));
}

QString serverTitle(const ServerEntry& entry) {
    return entry.name.value_or(QStringLiteral("Vietnam"));
}

QString serverSubtitle(bool updating, bool loadBalanced, int serverCount, const QString& profileDescription,
                       bool connected) {
    const AppStrings strings;
    if (updating)
        return strings.homeRefreshing();
    if (loadBalanced)
        return QString::number(serverCount) + QLatin1Char(' ') + strings.homeServers() + kSeparator +
               profileDescription;
    return connected ? strings.homeConnected() : strings.homeReady();
}

QString usageDaysText(const PlanUsage& usage) {
    const AppStrings strings;
    QString days;
    // No value means a plan without an end, a negative count one that is over; 0 still reads as
    // days left.
    if (!usage.days)
        days = strings.homeLifetime();
    else if (*usage.days < 0)
        days = strings.settingsExpired();
    else
        days = QString::number(*usage.days) + QLatin1Char(' ') + strings.homeDaysLeft();
    return strings.homeExpiry() + QLatin1Char(' ') + days;
}

QString usageAmountText(const PlanUsage& usage) {
    if (usage.unlimited)
        return AppStrings().unlimited();
    return formatBytes(double(usage.used)) + QStringLiteral(" / ") + formatBytes(double(usage.total)) +
           QStringLiteral("  ") + percentText(usage.fraction);
}

QColor usageBarColor(const PlanUsage& usage) {
    // The limits belong to the higher level: exactly 0.8 is amber, exactly 1 is red, 0.79 is
    // green.
    if (usage.fraction >= 1)
        return QColor(0xD4, 0x18, 0x35);
    if (usage.fraction >= 0.8)
        return QColor(0xB6, 0x77, 0x0A);
    return QColor(0x12, 0xA1, 0x5E);
}

QString usageWarningText(const PlanUsage& usage) {
    const AppStrings strings;
    // Tested first, since either single test below would match too and name only half of the
    // problem.
    if (usage.expired && usage.exhausted)
        return strings.homePlanExpiredAndExhausted();
    if (usage.expired)
        return strings.homePlanExpired();
    if (usage.exhausted)
        return strings.homePlanExhausted();
    return QString();
}

} // namespace quolva::dashboardPresenter
