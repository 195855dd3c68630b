/*
 * Starts and stops a proxy core, with either a tunnel helper, the desktop proxy or nothing on top
 * of it. A start checks the configuration, picks ports, resolves server names, patches both into
 * the document, starts the core and then applies the mode; the traffic timer runs only once all
 * that has succeeded. Starts and stops are coroutines that can overlap, so they share
 * m_generation: each takes a new number, and a start that finds it changed after a wait gives up
 * and undoes its own late work. Failures inside a start travel as exceptions to one place, which
 * stops the core and reports disconnected.
 */
#include "VpnEngine.h"

#include "ExecutableLookup.h"
#include "OutsideJson.h"
#include "TimedWaits.h"

#include <QCoroFuture>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

// The text travels as UTF-8 inside the exception, so catch sites read what() back with fromUtf8.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "H:MM:SS.ffffff", the way the status has always been written.
QString durationText(std::chrono::microseconds duration) {
    qint64 micros = duration.count();
    QString sign;
    // The sign is taken off first because the remainders below would otherwise turn negative. For
    // example 3725000042 microseconds gives 1 hour, 2 minutes, 5 seconds and 42, written
    // 1:02:05.000042.
    if (micros < 0) {
        sign = QStringLiteral("-");
        micros = -micros;
    }
    const qint64 hours = micros / 3600000000LL;
    const qint64 minutes = micros / 60000000LL % 60;
    const qint64 seconds = micros / 1000000LL % 60;
    return sign + QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(seconds) + QLatin1Char('.') +
           QStringLiteral("%1").arg(micros % 1000000LL, 6, 10, QLatin1Char('0'));
}

// Text that is no number, an empty one included, counts as 0, so a malformed counter does not stop
// the status report.
qint64 parseCounter(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

bool isReservedInvalidName(const QString& host) {
    QString name = host.trimmed().toLower();
    // One closing dot is dropped so that a fully qualified "Server.INVALID." matches too. The
    // suffix test includes the dot, so "notinvalid" is still looked up.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

// Blocks until the system resolver answers, so resolveIpv4 runs it on a worker thread. The
// resolver's order is kept, which matters because callers patch the first address into the
// document.
QStringList lookUpIpv4(const QString& host) {
    QStringList addresses;
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return addresses;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << address.toString();
    }
    return addresses;
}

// The hosts named by the vnext and servers lists of every outbound, in order.
// Throws on values of the wrong kind, keeping the hosts found before.
void collectOutboundServerHosts(const QString& config, QStringList& hosts) {
    const Json document = parseOutsideJson(config);
    if (!document.is_object())
        fail(QStringLiteral("the configuration is not a JSON object"));
    const auto outbounds = document.find("outbounds");
    if (outbounds == document.end() || outbounds->is_null())
        return;
    if (!outbounds->is_array())
        fail(QStringLiteral("outbounds is not a list"));
    for (const Json& outbound : *outbounds) {
        // Outbounds without a settings object are passed over, since not every kind names a
        // server. Inside vnext and servers the reading is strict, and a wrong kind throws.
        if (!outbound.is_object())
            continue;
        const auto settings = outbound.find("settings");
        if (settings == outbound.end() || !settings->is_object())
            continue;
        for (const char* list : {"vnext", "servers"}) {
            const auto items = settings->find(list);
            if (items == settings->end() || items->is_null())
                continue;
            if (!items->is_array())
                fail(QStringLiteral("%1 is not a list").arg(QLatin1String(list)));
            for (const Json& item : *items) {
                if (!item.is_object())
                    fail(QStringLiteral("an entry of %1 is not an object").arg(QLatin1String(list)));
                const auto address = item.find("address");
                if (address == item.end() || !address->is_string())
                    fail(QStringLiteral("an address in %1 is not a text").arg(QLatin1String(list)));
                // Repeated hosts are kept here; resolveInto avoids doubling their addresses.
                hosts << QString::fromStdString(address->get<std::string>());
            }
        }
    }
}

} // namespace

QString connectionStateName(ConnectionState state) {
    return state == ConnectionState::connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
}

QString connectionStateText(ConnectionState state) {
    return QStringLiteral("ConnectionState.") + connectionStateName(state);
}

QString V2rayStatus::toString() const {
    // The first call fills %1 and %2 together and each later one fills the lowest marker left, so
    // the order of the calls must follow the numbering.
    return QStringLiteral("V2rayStatus(duration: %1, state: %2, download: %3, upload: %4, totalDownload: %5, "
                          "totalUpload: %6)")
        .arg(durationText(duration), connectionStateText(state))
        .arg(download)
        .arg(upload)
        .arg(totalDownload)
        .arg(totalUpload);
}

QCoro::Task<QStringList> resolveIpv4(QString host) {
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty() || isReservedInvalidName(trimmed))
        co_return QStringList();
    const QHostAddress literal(trimmed);
    // A literal needs no lookup. An IPv6 literal gives an empty list, which callers treat like a
    // name that did not resolve.
    if (!literal.isNull())
        co_return literal.protocol() == QAbstractSocket::IPv4Protocol ? QStringList{literal.toString()}
                                                                      : QStringList();
    // The lookup runs in the thread pool so the event loop keeps going; the coroutine resumes with
    // the finished list.
    QStringList addresses = co_await QtConcurrent::run(lookUpIpv4, trimmed);
    co_return addresses;
}

std::optional<QString> pickDefaultRouteDevice(const QString& routeOutput) {
    static const QRegularExpression devicePattern(QStringLiteral("\\bdev\\s+(\\S+)"));
    static const QRegularExpression metricPattern(QStringLiteral("\\bmetric\\s+(\\d+)"));
    std::optional<QString> best;
    // The starting bound is 2 to the power of 31, so a route has to have a lower metric than that
    // to be picked at all.
    qint64 bestMetric = 2147483648LL;
    for (const QString& line : routeOutput.split(QLatin1Char('\n'))) {
        const auto device = devicePattern.match(line);
        if (!device.hasMatch())
            continue;
        const QString name = device.captured(1);
        if (name == QLatin1String("quolva0"))
            continue;
        const auto metricMatch = metricPattern.match(line);
        bool ok = true;
        // A route printed without a metric counts as 0 and so beats one with metric 100. A number
        // too large to read clears ok and the line is skipped.
        const qint64 metric = metricMatch.hasMatch() ? metricMatch.captured(1).toLongLong(&ok) : 0;
        if (!ok)
            continue;
        // Strictly lower, so of two routes with equal metrics the first one listed wins.
        if (metric < bestMetric) {
            bestMetric = metric;
            best = name;
        }
    }
    return best;
}

// A missing tool, a failed run and a nonzero exit code all come out as no device; startVPN turns
// that into its own error text.
QCoro::Task<std::optional<QString>> detectPhysicalInterface() {
    const auto ip = findExecutable(QStringLiteral("ip"));
    if (!ip)
        co_return std::nullopt;
    const QStringList arguments{QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                                QStringLiteral("default")};
    ToolResult result;
    try {
        result = co_await runTool(*ip, arguments);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return pickDefaultRouteDevice(QString::fromUtf8(result.standardOutput));
}

// VpnEngine

VpnEngine::VpnEngine(StatusCallback statusCallback, LogCallback logCallback, QObject* parent)
    : VpnEngine(std::move(statusCallback), std::move(logCallback), defaultVpnEnginePlatform(), parent) {}

VpnEngine::VpnEngine(StatusCallback statusCallback, LogCallback logCallback, VpnEnginePlatform platform,
                     QObject* parent)
    : QObject(parent), m_statusCallback(std::move(statusCallback)), m_logCallback(std::move(logCallback)),
      m_platform(std::move(platform)), m_startTime(std::chrono::steady_clock::now()) {}

// A start or stop still waiting learns of the destruction through its QPointer. The core, the
// helper and the proxy are let go by stopVpn, not here.
VpnEngine::~VpnEngine() = default;

void VpnEngine::log(const QString& line) const {
    if (m_logCallback)
        m_logCallback(line);
}

void VpnEngine::reportZero(ConnectionState state) const {
    if (m_statusCallback)
        m_statusCallback(V2rayStatus{std::chrono::microseconds(0), state, 0, 0, 0, 0});
}

// The pointer is also what trafficTimerActive() reports, so it has to become null along with the
// timer.
void VpnEngine::cancelTrafficTimer() {
    if (m_trafficTimer) {
        m_trafficTimer->stop();
        delete m_trafficTimer;
        m_trafficTimer = nullptr;
    }
}

void VpnEngine::startTrafficTimer() {
    // Any earlier timer goes first, so two never poll side by side. The first sample comes one
    // interval after the start, not at once.
    cancelTrafficTimer();
    m_trafficTimer = new QTimer(this);
    m_trafficTimer->setInterval(m_platform.trafficInterval);
    connect(m_trafficTimer, &QTimer::timeout, this, &VpnEngine::pollTraffic);
    m_trafficTimer->start();
}

void VpnEngine::pollTraffic() {
    // The method is public and may be called while idle; without a running core there is nothing
    // to sample.
    if (!m_running)
        return;
    try {
        const QString text = m_platform.readTraffic ? m_platform.readTraffic() : QString();
        // An answer of "120,4500" gives totals 120 and 4500. A missing second part counts as 0,
        // and value(0) keeps the first access in range.
        const QStringList parts = text.split(QLatin1Char(','));
        const qint64 first = parseCounter(parts.value(0));
        const qint64 second = parseCounter(parts.size() > 1 ? parts.at(1) : QStringLiteral("0"));
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - m_startTime);
        if (m_statusCallback)
            m_statusCallback(V2rayStatus{elapsed, ConnectionState::connected, 0, 0, first, second});
    } catch (const std::exception& error) {
        log(QStringLiteral("Traffic poll error: ") + QString::fromUtf8(error.what()));
    }
}

// The three pointers lead into the frame of the awaiting startVPN, which has to stay suspended
// until this ends. No member is used after the wait, so the engine may vanish meanwhile; the
// caller checks for that.
QCoro::Task<> VpnEngine::resolveInto(QString host, QStringList* bypass, QHash<QString, QString>* hostMap,
                                     QStringList* unresolved) {
    QStringList addresses;
    try {
        addresses = co_await m_platform.resolveIpv4(host);
    } catch (const std::exception&) {
        addresses.clear();
    }
    if (addresses.isEmpty()) {
        if (!unresolved->contains(host))
            unresolved->append(host);
        co_return;
    }
    // The key is lower case because host names ignore case. The map takes just the first address,
    // while the bypass list takes each of them once.
    hostMap->insert(host.toLower(), addresses.first());
    for (const QString& address : addresses) {
        if (!bypass->contains(address))
            bypass->append(address);
    }
}

void VpnEngine::pickPorts(const QList<int>& avoid) {
    m_socksPort = m_platform.pickFreePort(10809, avoid);
    // If 10809 is busy and the SOCKS port lands on 10810, the HTTP port prefers 10811. Adding the
    // SOCKS port to the avoided ones keeps the two apart in any case.
    m_httpPort =
        m_platform.pickFreePort(m_socksPort == 10810 ? 10811 : 10810, avoid + QList<int>{m_socksPort});
}

QCoro::Task<> VpnEngine::startVPN(QString config, ConnectionType mode, std::optional<QString> serverAddress,
                                  QStringList serverAddresses) {
    // m_running is set only after the core has started, so m_starting is needed to refuse a second
    // start during the waits before that. A refused call sends no status report.
    if (m_running || m_starting) {
        log(QStringLiteral("Already running, stop first"));
        co_return;
    }
    const QPointer<VpnEngine> self(this);
    const quint64 generation = ++m_generation;
    m_starting = true;
    m_mode = mode;
    m_startTime = std::chrono::steady_clock::now();
    // After every wait: the engine may be gone, or a stop may have taken over.
    const auto superseded = [&self, generation] { return !self || self->m_generation != generation; };

    bool proxyTouched = false;
    bool helperStarted = false;
    std::optional<QString> failure;
    try {
        // Checked before ports, names or the core are touched, so a refusal here leaves nothing to
        // undo.
        if (const std::optional<QString> problem = coreConfigProblem(config))
            fail(*problem);
        pickPorts({});

        QStringList bypass;
        QHash<QString, QString> hostMap;
        QStringList unresolved;

        // Every server name at the same time; results taken in list order.
        std::vector<QCoro::Task<QStringList>> lookups;
        // A QCoro task runs as soon as it is called, so filling this list sets all lookups going
        // before the first one is awaited.
        lookups.reserve(std::size_t(serverAddresses.size()));
        for (const QString& host : serverAddresses)
            lookups.push_back(m_platform.resolveIpv4(host));
        for (qsizetype i = 0; i < serverAddresses.size(); ++i) {
            QStringList addresses;
            try {
                addresses = co_await lookups[std::size_t(i)];
            } catch (const std::exception&) {
                addresses.clear();
            }
            if (superseded())
                co_return;
            const QString& host = serverAddresses.at(i);
            if (addresses.isEmpty()) {
                // Only noted for now: the VPN branch below treats an unresolved name as fatal,
                // while the proxy modes carry on without it.
                if (!unresolved.contains(host))
                    unresolved << host;
                continue;
            }
            hostMap.insert(host.toLower(), addresses.first());
            for (const QString& address : std::as_const(addresses)) {
                if (!bypass.contains(address))
                    bypass << address;
            }
        }

        if (mode == ConnectionType::vpn) {
            if (serverAddress && !serverAddress->isEmpty()) {
                co_await resolveInto(*serverAddress, &bypass, &hostMap, &unresolved);
                if (superseded())
                    co_return;
            }
            // Judged before the document's own hosts are resolved. Names from the document that
            // fail later do not end the start by themselves, as long as some bypass address is
            // known.
            if (!unresolved.isEmpty())
                fail(QStringLiteral("Cannot resolve VPS endpoints: ") +
                     unresolved.join(QStringLiteral(", ")));
            QStringList hosts;
            std::optional<QString> documentError;
            try {
                collectOutboundServerHosts(config, hosts);
            } catch (const std::exception& error) {
                // Hosts collected before the error are still resolved below; the error itself is
                // only logged.
                documentError = QString::fromUtf8(error.what());
            }
            for (const QString& host : std::as_const(hosts)) {
                co_await resolveInto(host, &bypass, &hostMap, &unresolved);
                if (superseded())
                    co_return;
            }
            if (documentError)
                log(QStringLiteral("Failed to resolve VPS IPs: ") + *documentError);
            // The bypass addresses are kept outside the tunnel. With none, the core's own
            // connection to its server would be routed into the tunnel that leads back to the
            // core.
            if (bypass.isEmpty())
                fail(QStringLiteral("DNS resolution failed for VPS. Cannot setup VPN routes safely."));
        }

        if (!bypass.isEmpty())
            log(QStringLiteral("Bypass IPs: ") + bypass.join(QStringLiteral(", ")));

        std::optional<QString> iface;
        // Direct traffic needs a named interface only when a tunnel takes over the routes; in the
        // other modes iface stays empty.
        if (mode == ConnectionType::vpn && hasDirectRule(config)) {
            iface = co_await m_platform.detectPhysicalInterface();
            if (superseded())
                co_return;
            if (!iface || iface->isEmpty())
                fail(QStringLiteral("Cannot resolve the physical network interface for optimized routing."));
            log(QStringLiteral("Direct outbound interface: ") + *iface);
        }

        QString patched = patchCoreConfig(config, m_socksPort, m_httpPort, hostMap, iface);
        log(QStringLiteral("Starting xray-core on port %1...").arg(m_socksPort));
        QString result = m_platform.startCore(patched);
        if (result.contains(QLatin1String("address already in use"), Qt::CaseInsensitive)) {
            // Someone took a port between the check and the core's bind: once more, on others.
            log(QStringLiteral("StartCore failed: ") + result);
            // Both ports are avoided since the answer is not examined for which one was taken. The
            // document has to be patched again because it carries the port numbers, and a second
            // refusal is final.
            pickPorts({m_socksPort, m_httpPort});
            patched = patchCoreConfig(config, m_socksPort, m_httpPort, hostMap, iface);
            log(QStringLiteral("Starting xray-core on port %1...").arg(m_socksPort));
            result = m_platform.startCore(patched);
        }
        // Any text means the core did not start. No proxy or helper exists yet, so resetting the
        // flag and reporting is enough, without the failure path below.
        if (!result.isEmpty()) {
            log(QStringLiteral("StartCore failed: ") + result);
            m_starting = false;
            reportZero(ConnectionState::disconnected);
            co_return;
        }
        // Set before the mode is applied, so that a failure in the tunnel or proxy step knows
        // there is a core to stop.
        m_running = true;
        log(QStringLiteral("xray-core started"));

        switch (mode) {
        case ConnectionType::vpn: {
            log(QStringLiteral("Starting RoruZed..."));
            co_await pauseAtLeast(m_platform.tunnelHelperDelay);
            // A stop during the pause has already stopped the core and reported, and this start
            // has set up nothing else, so it can simply leave.
            if (superseded())
                co_return;
            const bool dnsThroughProxy = routesPublicDnsThroughProxy(config);
            // Callables are named before the await: g++ 12 destroys a lambda
            // temporary of an awaited call twice.
            const std::function<void()> onExit = [self] {
                if (self)
                    self->onTunnelHelperExit();
            };
            const bool started =
                co_await m_platform.startTunnelHelper(dnsThroughProxy, onExit, m_socksPort, bypass);
            if (!self)
                co_return;
            // Recorded before the generation check, so that a helper which came up after a stop is
            // still taken down below.
            helperStarted = started;
            if (superseded())
                break;
            if (!started) {
                const auto lastError =
                    m_platform.tunnelHelperLastError ? m_platform.tunnelHelperLastError() : std::nullopt;
                // A failed start without an error text means the user declined, and the log words
                // it as cancelled.
                fail(lastError ? QStringLiteral("RoruZed failed: ") + *lastError
                               : QStringLiteral("RoruZed cancelled"));
            }
            log(QStringLiteral("RoruZed started"));
            break;
        }
        case ConnectionType::systemProxy: {
            log(QStringLiteral("Setting system proxy..."));
            // Set before the call, because applying may fail halfway and leave part of the
            // settings written.
            proxyTouched = true;
            const QString httpEndpoint = QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort);
            const QString socksEndpoint = QStringLiteral("socks5://127.0.0.1:%1").arg(m_socksPort);
            // The log callback may be called while the engine is already gone, so it goes through
            // the QPointer rather than this.
            const EngineLog forward = [self](const QString& line) {
                if (self)
                    self->log(line);
            };
            co_await m_platform.applySystemProxy(httpEndpoint, socksEndpoint, forward);
            // Leaves the switch rather than the coroutine, so that the cleanup below can clear the
            // proxy again.
            if (superseded())
                break;
            log(QStringLiteral("System proxy set"));
            break;
        }
        case ConnectionType::proxy:
            log(QStringLiteral("Pure proxy mode — no system changes"));
            break;
        }
    } catch (const std::exception& error) {
        // An await is not allowed inside a catch handler, so the text is carried out and the
        // cleanup that has to wait follows after the block.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;

    if (superseded()) {
        // A stop ran while this start waited and has already reported; take back
        // what this start set up after it.
        if (helperStarted) {
            try {
                co_await m_platform.stopTunnelHelper();
            } catch (const std::exception&) {
            }
        }
        // self is checked again because the engine may have been deleted while the helper was
        // stopping.
        if (proxyTouched && self) {
            try {
                co_await m_platform.clearSystemProxy();
            } catch (const std::exception&) {
            }
        }
        co_return;
    }

    if (failure) {
        log(QStringLiteral("startVPN error: ") + *failure);
        // True only if the core came up in this start; a failure before that has nothing to stop.
        if (m_running) {
            try {
                m_platform.stopCore();
            } catch (const std::exception&) {
            }
        }
        m_running = false;
        cancelTrafficTimer();
        if (proxyTouched) {
            // Whatever was written before the failure must not stay pointed at a
            // core that no longer runs.
            try {
                co_await m_platform.clearSystemProxy();
            } catch (const std::exception&) {
            }
            if (!self)
                co_return;
        }
        // Held back until the proxy is cleared, so that a new start cannot set the proxy while
        // this cleanup is still removing it.
        m_starting = false;
        reportZero(ConnectionState::disconnected);
        co_return;
    }

    m_starting = false;
    startTrafficTimer();
    // This first report carries zeros; real totals follow with the first poll.
    reportZero(ConnectionState::connected);
}

QCoro::Task<> VpnEngine::stopVpn() {
    const QPointer<VpnEngine> self(this);
    // The new number makes a start that is still waiting give up at its next check.
    ++m_generation;
    m_starting = false;
    QStringList errors;
    try {
        // The mode of the latest start decides what to undo, and pure proxy mode has nothing. This
        // comes before the core stops, so the system is not left routed to a core that has ended.
        // Errors are collected so that a failing step cannot keep the core running.
        if (m_mode == ConnectionType::vpn)
            co_await m_platform.stopTunnelHelper();
        else if (m_mode == ConnectionType::systemProxy)
            co_await m_platform.clearSystemProxy();
    } catch (const std::exception& error) {
        errors << QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    try {
        m_platform.stopCore();
    } catch (const std::exception& error) {
        errors << QString::fromUtf8(error.what());
    }
    m_running = false;
    cancelTrafficTimer();
    for (const QString& error : std::as_const(errors))
        log(QStringLiteral("stopVpn error: ") + error);
    reportZero(ConnectionState::disconnected);
    log(QStringLiteral("VPN stopped"));
}

void VpnEngine::onTunnelHelperExit() {
    // Ignores an exit that arrives after the engine has stopped or moved on to another mode.
    if (!m_running || m_mode != ConnectionType::vpn)
        return;
    log(QStringLiteral("RoruZed failed: helper exited unexpectedly"));
    // The task is not awaited: it runs at once up to its first wait and then continues by itself,
    // reporting through the callbacks.
    stopVpn();
}

QCoro::Task<> stopVpnForExit(VpnEngine* engine, std::chrono::milliseconds limit) {
    // stopVpn does not check this itself and would send an idle engine's owner a needless
    // disconnected report.
    if (!engine || !engine->running())
        co_return;
    co_await awaitWithin(engine->stopVpn(), limit);
}

} // namespace quolva
