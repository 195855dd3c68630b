#include "DashboardEngineKeeper.h"

#include "SignalWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace quolva {

namespace {
// How long a released keeper waits for a start still in flight to take back what
// it set up.
constexpr std::chrono::seconds kReleaseLimit{15};
} // namespace

DashboardEngineKeeper::DashboardEngineKeeper(VpnEngine::StatusCallback onStatus, VpnEngine::LogCallback onLog,
                                             std::function<VpnEnginePlatform()> platform,
                                             std::function<void()> quitApp,
                                             std::chrono::milliseconds exitLimit)
    : m_onStatus(std::move(onStatus)), m_onLog(std::move(onLog)), m_platform(std::move(platform)),
      m_quitApp(std::move(quitApp)), m_exitLimit(exitLimit) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

DashboardEngineKeeper::~DashboardEngineKeeper() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

VpnEngine* DashboardEngineKeeper::engine() {
    if (!m_engine) {
        // The callbacks go through the keeper, so a released keeper reports nowhere.
        const QPointer<DashboardEngineKeeper> self(this);
        auto status = [self](const V2rayStatus& report) {
            if (self && !self->m_released && self->m_onStatus)
                self->m_onStatus(report);
        };
        auto log = [self](const QString& line) {
            if (self && !self->m_released && self->m_onLog)
                self->m_onLog(line);
        };
        m_engine =
            m_platform ? new VpnEngine(status, log, m_platform(), this) : new VpnEngine(status, log, this);
    }
    return m_engine;
}

QCoro::Task<> DashboardEngineKeeper::start(QString config, ConnectionType mode,
                                           std::optional<QString> serverAddress,
                                           QStringList serverAddresses) {
    const QPointer<DashboardEngineKeeper> self(this);
    VpnEngine* target = engine();
    ++m_startsInFlight;
    co_await target->startVPN(std::move(config), mode, std::move(serverAddress), std::move(serverAddresses));
    if (!self)
        co_return;
    --m_startsInFlight;
    Q_EMIT settled();
}

QCoro::Task<> DashboardEngineKeeper::stop() {
    const QPointer<DashboardEngineKeeper> self(this);
    co_await engine()->stopVpn();
    if (self)
        Q_EMIT settled();
}

void DashboardEngineKeeper::release() {
    if (m_released)
        return;
    m_released = true;
    if (!busy()) {
        if (!m_exiting)
            deleteLater();
        return;
    }
    stopAndDelete();
}

QCoro::Task<> DashboardEngineKeeper::stopAndDelete() {
    const QPointer<DashboardEngineKeeper> self(this);
    co_await stop();
    if (!self)
        co_return;
    co_await waitUntilSettled(std::chrono::steady_clock::now() + kReleaseLimit);
    // An exit held back meanwhile finishes first and lets the app go.
    if (self && !self->m_exiting)
        self->deleteLater();
}

QCoro::Task<> DashboardEngineKeeper::waitUntilSettled(std::chrono::steady_clock::time_point deadline) {
    const QPointer<DashboardEngineKeeper> self(this);
    while (self && busy()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return;
        // The stop of a running engine does not emit settled by itself when it was
        // started elsewhere (stopVpnForExit), so look again now and then.
        SignalWait settledNow(this, &DashboardEngineKeeper::settled,
                              std::min(left, std::chrono::milliseconds(200)));
        co_await settledNow;
    }
}

bool DashboardEngineKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_passThrough)
        return QObject::eventFilter(watched, event);
    if (!busy())
        return QObject::eventFilter(watched, event);
    if (!m_exiting)
        stopForExit();
    return true;
}

QCoro::Task<> DashboardEngineKeeper::stopForExit() {
    const QPointer<DashboardEngineKeeper> self(this);
    m_exiting = true;
    const auto deadline = std::chrono::steady_clock::now() + m_exitLimit;
    if (running()) {
        co_await stopVpnForExit(m_engine, m_exitLimit);
    } else if (m_startsInFlight > 0) {
        // A start in flight: stopping takes over from it, and it takes back what it
        // set up before it returns.
        stop();
    }
    if (!self)
        co_return;
    co_await waitUntilSettled(deadline);
    if (!self)
        co_return;
    m_passThrough = true;
    m_exiting = false;
    if (m_quitApp)
        m_quitApp();
    if (self && m_released)
        deleteLater();
}

} // namespace quolva
