#pragma once

// The connection engine: turns a configuration document into a running
// connection (local ports, server names resolved and patched into the document,
// the core started, traffic sampled every second, then the connection type
// applied) and stops it in the reverse order. It never throws to its caller:
// every outcome reaches the owner through the status and log callbacks.

#include "ConnectionType.h"
#include "SystemProxy.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

enum class ConnectionState { connected, disconnected };
QString connectionStateName(ConnectionState state); // "connected"
QString connectionStateText(ConnectionState state); // "ConnectionState.connected"

// One status report. download and upload are always 0; the totals are the
// core's two traffic counters. Start and stop reports carry zero everywhere.
struct V2rayStatus {
    std::chrono::microseconds duration{0};
    ConnectionState state = ConnectionState::disconnected;
    qint64 download = 0;
    qint64 upload = 0;
    qint64 totalDownload = 0;
    qint64 totalUpload = 0;

    QString toString() const;
    bool operator==(const V2rayStatus&) const = default;
};

// Everything the engine calls outside itself. The defaults are the real ones;
// tests replace single members.
struct VpnEnginePlatform {
    using TunnelStart = std::function<QCoro::Task<bool>(bool dnsThroughProxy, std::function<void()> onExit,
                                                        int socksPort, QStringList bypass)>;

    // A free local port, the preferred one when it can be; never one of avoid.
    std::function<int(int preferred, const QList<int>& avoid)> pickFreePort;
    std::function<QCoro::Task<QStringList>(QString host)> resolveIpv4;
    std::function<QCoro::Task<std::optional<QString>>()> detectPhysicalInterface;
    // The core: StartCore's answer (empty when started), StopCore, GetTraffic.
    // Each may throw std::exception (for example before the library is bound).
    std::function<QString(const QString& configJson)> startCore;
    std::function<void()> stopCore;
    std::function<QString()> readTraffic;
    // The tunnel helper.
    TunnelStart startTunnelHelper;
    std::function<std::optional<QString>()> tunnelHelperLastError;
    std::function<QCoro::Task<>()> stopTunnelHelper;
    // The desktop proxy.
    std::function<QCoro::Task<>(QString http, QString socks, EngineLog log)> applySystemProxy;
    std::function<QCoro::Task<>()> clearSystemProxy;
    // The pause between the core's start and the tunnel helper's.
    std::chrono::milliseconds tunnelHelperDelay{2000};
    std::chrono::milliseconds trafficInterval{1000};
};
VpnEnginePlatform defaultVpnEnginePlatform();

class VpnEngine : public QObject {
    Q_OBJECT

public:
    using StatusCallback = std::function<void(const V2rayStatus&)>;
    using LogCallback = std::function<void(const QString&)>;

    VpnEngine(StatusCallback statusCallback, LogCallback logCallback, QObject* parent = nullptr);
    VpnEngine(StatusCallback statusCallback, LogCallback logCallback, VpnEnginePlatform platform,
              QObject* parent = nullptr);
    ~VpnEngine() override;

    // Completes when the start has succeeded or failed; never throws. serverAddress
    // is the single server's first address (none for a load-balanced group).
    QCoro::Task<> startVPN(QString config, ConnectionType mode, std::optional<QString> serverAddress,
                           QStringList serverAddresses);
    // Stops the helper or clears the proxy, then stops the core, whatever fails on
    // the way; ends with running false and a disconnected report. Does not check
    // running (callers do).
    QCoro::Task<> stopVpn();
    // Handed to the tunnel helper: it ended on its own.
    void onTunnelHelperExit();

    void startTrafficTimer();
    void pollTraffic();

    bool running() const { return m_running; }
    bool trafficTimerActive() const { return m_trafficTimer != nullptr; }
    ConnectionType mode() const { return m_mode; }
    int socksPort() const { return m_socksPort; }
    int httpPort() const { return m_httpPort; }

    VpnEnginePlatform& platform() { return m_platform; }

private:
    void log(const QString& line) const;
    void reportZero(ConnectionState state) const;
    void pickPorts(const QList<int>& avoid);
    void cancelTrafficTimer();
    QCoro::Task<> resolveInto(QString host, QStringList* bypass, QHash<QString, QString>* hostMap,
                              QStringList* unresolved);

    StatusCallback m_statusCallback;
    LogCallback m_logCallback;
    VpnEnginePlatform m_platform;
    QTimer* m_trafficTimer = nullptr;
    bool m_running = false;
    ConnectionType m_mode = ConnectionType::vpn;
    std::chrono::steady_clock::time_point m_startTime;
    int m_socksPort = 10809;
    int m_httpPort = 10810;
    // A start in flight (no second start meanwhile) and the number of the latest
    // start or stop: a start that finds it changed after a wait has been stopped.
    bool m_starting = false;
    quint64 m_generation = 0;
};

// The app's exit request: stops a running engine within `limit` (a failure or
// the limit passing is ignored), then completes so that the app may exit. With
// no engine or an idle one it completes at once.
QCoro::Task<> stopVpnForExit(VpnEngine* engine, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Helpers of the engine.

// IPv4 addresses of a host; an IPv4 literal gives itself, a blank host, a name
// under the reserved "invalid" domain and a failed lookup give none.
QCoro::Task<QStringList> resolveIpv4(QString host);
// Why the configuration must not reach the core: it nests deeper than the engine
// reads, so the patch (loopback, the app's ports) could not be written into it while
// the core might still run it as it stands. None otherwise; text that is not JSON at
// all is left to the core, which refuses it with its own reason.
std::optional<QString> coreConfigProblem(const QString& config);
// The routing holds a rule with outboundTag "direct".
bool hasDirectRule(const QString& config);
// The routing sends 8.8.8.8 or 1.1.1.1 to a balancer or to an outbound other than "direct".
bool routesPublicDnsThroughProxy(const QString& config);
// The device of the default IPv4 route with the lowest metric ("quolva0" skipped),
// from `ip -4 route show default`.
QCoro::Task<std::optional<QString>> detectPhysicalInterface();
std::optional<QString> pickDefaultRouteDevice(const QString& routeOutput);
// Local ports, resolved addresses and the direct route's interface written into
// the document (one-space indentation, member order kept); the text unchanged
// when it does not decode as a JSON object.
QString patchCoreConfig(const QString& config, int socksPort, int httpPort,
                        const QHash<QString, QString>& hostMap, const std::optional<QString>& iface);

} // namespace quolva
