#include "RefreshFlow.h"

#include "AppStrings.h"
#include "DashboardServices.h"
#include "Navigator.h"
#include "Preferences.h"
#include "StoredSettings.h"
#include "SubscriptionInfo.h"
#include "TimedWaits.h"
#include "ToastService.h"

namespace quolva {

namespace {

QCoro::Task<> nothingToDo() {
    co_return;
}

} // namespace

RefreshFlow::RefreshFlow(DashboardPage& page, ConnectFlow& connectFlow)
    : m_page(page), m_connect(connectFlow) {
    connect(&m_timer, &QTimer::timeout, this, &RefreshFlow::onRefreshTimer);
}

void RefreshFlow::startTimer() {
    m_timer.setInterval(dashboardServices().refreshInterval);
    m_timer.start();
}

void RefreshFlow::stop() {
    m_timer.stop();
}

QCoro::Task<std::optional<bool>> RefreshFlow::manualRefresh() {
    const AppStrings strings;
    if (m_busy || m_connect.connecting() || m_connect.cooldown()) {
        showToast(ToastType::info, strings.homePleaseWait());
        co_return std::nullopt;
    }
    const QPointer<RefreshFlow> self(this);
    m_busy = true;
    m_page.setStateIfMounted([this] { m_updating = true; });
    const std::optional<qint64> before = readServerUpdateTime();
    const auto sessionExpired = std::make_shared<bool>(false);
    const DashboardServices& services = dashboardServices();

    std::optional<bool> outcome = false;
    bool failed = false;
    try {
        const std::function<void()> onExpired = [sessionExpired] { *sessionExpired = true; };
        // The refreshing state shows for at least the minimum time.
        QCoro::Task<bool> fetch = services.fetchSubscription(m_page.refreshContext(), onExpired);
        QCoro::Task<> pause = pauseAtLeast(services.minimumRefresh);
        const bool answered = co_await fetch;
        co_await pause;
        if (!self)
            co_return std::nullopt;
        if (!m_page.isMounted()) {
            outcome = std::nullopt;
        } else if (*sessionExpired) {
            expireSessionToLogin();
            outcome = false;
        } else if (!answered) {
            showToast(ToastType::err, strings.homeRefreshFailed());
            outcome = false;
        } else {
            co_await m_page.reloadServerSelection();
            if (!self)
                co_return std::nullopt;
            if (!m_page.isMounted()) {
                outcome = std::nullopt;
            } else {
                const SubscriptionVerdict verdict = canConnectFromStoredSubscription();
                if (verdict == SubscriptionVerdict::noSubscription) {
                    showToast(ToastType::info, strings.homeNoSubscription());
                    outcome = false;
                } else if (verdict == SubscriptionVerdict::expired) {
                    showToast(ToastType::info, strings.homeSubscriptionExpired());
                    outcome = false;
                } else if (readServerUpdateTime() != before) {
                    showToast(ToastType::info, strings.homeRefreshSuccess());
                    outcome = true;
                } else {
                    showToast(ToastType::err, strings.homeRefreshServerFailed());
                    outcome = false;
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return std::nullopt;
    if (failed) {
        if (m_page.isMounted())
            showToast(ToastType::err, strings.homeRefreshFailed());
        outcome = false;
    }
    m_busy = false;
    m_updating = false;
    m_page.setStateIfMounted();
    co_return outcome;
}

QCoro::Task<> RefreshFlow::periodicRefresh() {
    if (m_busy || !m_page.isMounted())
        co_return;
    const QPointer<RefreshFlow> self(this);
    m_busy = true;
    const DashboardServices& services = dashboardServices();
    try {
        const std::function<void()> onExpired = [self] {
            if (self && self->m_page.isMounted())
                self->expireSessionToLogin();
        };
        co_await services.fetchSubscription(m_page.refreshContext(), onExpired);
        if (!self)
            co_return;
        m_page.setStateIfMounted();
        if (m_page.isMounted() && services.checkAppUpdate) {
            const QPointer<ConnectFlow> connectFlow(&m_connect);
            const DashboardServices::BeforeInstall beforeInstall = [connectFlow]() -> QCoro::Task<> {
                return connectFlow ? connectFlow->stopEngineIfRunning() : nothingToDo();
            };
            services.checkAppUpdate(beforeInstall);
        }
        if (readAutoUpdateServer() && !isServerListFresh()) {
            try {
                co_await services.updateServers(m_page.refreshContext());
            } catch (...) {
                // The server update's failures are not shown.
            }
            if (!self)
                co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
    }
    // Every way out clears the flag, also the early one when the list is fresh.
    m_busy = false;
}

void RefreshFlow::expireSessionToLogin() {
    showToast(ToastType::info, AppStrings().homeExpiredLoginAgain());
    saveIsLoginWeb(false);
    Navigator::instance()->goToLogin(false);
    // The page is on its way out from here: it shows, opens and starts nothing
    // more while the transition runs, and its connection stops.
    m_page.disposeDashboard();
}

void RefreshFlow::onRefreshTimer() {
    if (m_page.isMounted() && m_page.connectionState() == ConnectionState::disconnected)
        periodicRefresh();
}

} // namespace quolva
