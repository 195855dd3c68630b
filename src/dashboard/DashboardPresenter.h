#pragma once

// The texts, figures and colours that the dashboard page shows, from the facts
// of its state. Pure functions of their arguments.

#include "DashboardPage.h"
#include "ServerList.h"
#include "SubscriptionInfo.h"

#include <QColor>
#include <QString>
#include <optional>

namespace quolva::dashboardPresenter {

// "Connecting...", "Please wait..." in the cooldown, "Connected" or "Disconnected".
QString headline(bool connecting, bool cooldown, bool connected);
// "New IP" while connected, else "Real IP", then the address (or "checking...")
// and the location when known, joined by " · ".
QString ipLine(bool connected, const std::optional<QString>& ip, const std::optional<QString>& location);
// The connection time while connected, else "00:00:00".
QString timeText(bool connected, const QString& durationText);
// A traffic total while connected, else "--".
QString trafficText(bool connected, qint64 bytes);

// Whether the page shows load balancing: while not disconnected, how the running
// connection was built (when known); else the setting.
bool effectiveLoadBalanced(ConnectionState state, std::optional<bool> connectedLoadBalanced,
                           bool loadBalancedSetting);
// The profile the page shows: the running connection's while it is load-balanced
// and not disconnected, else the stored one.
LoadBalancingProfile effectiveProfile(ConnectionState state, bool effectiveLoadBalanced,
                                      std::optional<int> connectedProfileIndex, int storedProfileIndex);
// The selected-server card's entry: the profile's AUTO entry when load-balanced,
// else the selected server.
ServerEntry shownEntry(bool loadBalanced, const LoadBalancingProfile& profile,
                       const ServerSelection& selection);
QString serverFlag(const ServerEntry& entry);  // "VN" without one
QString serverTitle(const ServerEntry& entry); // "Vietnam" without one
// "Updating…" during a manual refresh; load-balanced, the server count and the
// profile's description; else "Connected" or "Ready".
QString serverSubtitle(bool updating, bool loadBalanced, int serverCount, const QString& profileDescription,
                       bool connected);

// The usage card: "EXP " and the days left, "Expired" or "Lifetime".
QString usageDaysText(const PlanUsage& usage);
// "Unlimited", else used / total and the percent.
QString usageAmountText(const PlanUsage& usage);
// Red from 100 %, amber from 80 %, else green.
QColor usageBarColor(const PlanUsage& usage);
// The warning row's text; empty while the plan is fine.
QString usageWarningText(const PlanUsage& usage);

} // namespace quolva::dashboardPresenter
