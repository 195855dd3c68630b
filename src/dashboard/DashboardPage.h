#pragma once

// What the dashboard's flows (connect, refresh, public IP) share with the page
// they serve. DashboardState is the page; the flows are its parts.

#include "RoutingRules.h"
#include "ScreenContext.h"
#include "ServerList.h"
#include "VpnEngine.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

namespace quolva {

// The stored server list and selection as the page read them last.
struct ServerSelection {
    std::optional<int> selectedIndex; // DATA_INDEX; -1 is the automatic choice
    std::optional<QList<ServerEntry>> servers;
};

// The settings a connection is built with.
struct ConnectSettings {
    bool loadBalanced = false;
    bool optimizeRouting = true;
    RoutingRuleSet ruleSet;
};

class DashboardPage {
public:
    // Between initDashboard and disposeDashboard.
    virtual bool isMounted() const = 0;
    // Applies the change and rebuilds the page, only while it is mounted.
    virtual void setStateIfMounted(const std::function<void()>& change = {}) = 0;
    // The state of the latest engine report.
    virtual ConnectionState connectionState() const = 0;
    // Reads the stored list and selection anew (one state update).
    virtual QCoro::Task<> reloadServerSelection() = 0;
    // The page as the subscription refresh sees it: shown while mounted; it stamps
    // the page's model.
    virtual ScreenContextPtr refreshContext() = 0;
    // The page's end, also when the session expired.
    virtual void disposeDashboard() = 0;

protected:
    ~DashboardPage() = default;
};

} // namespace quolva
