#include "LatencyTest.h"

#include "CoreLibrary.h"
#include "NodeConfigDocument.h"
#include "ProxyNode.h"
#include "ShareLink.h"
#include "SignalWait.h"
#include "StoredSettings.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <memory>

namespace quolva {

namespace {

CoreDelayCalls& coreDelayCalls() {
    static CoreDelayCalls calls = defaultCoreDelayCalls();
    return calls;
}

// A native call in a worker of the latency pool; a throw (the library or a symbol
// that cannot be loaded) reads as a failed measurement.
QFuture<qint64> startDelayCall(std::function<qint64()> call) {
    return QtConcurrent::run(latencyThreadPool(), [call = std::move(call)]() -> qint64 {
        try {
            return call();
        } catch (...) {
            return kLatencyFailed;
        }
    });
}

} // namespace

CoreDelayCalls defaultCoreDelayCalls() {
    return {measureOutboundInWorker, measureActiveInWorker};
}

void setCoreDelayCalls(CoreDelayCalls calls) {
    const CoreDelayCalls defaults = defaultCoreDelayCalls();
    if (!calls.outbound)
        calls.outbound = defaults.outbound;
    if (!calls.active)
        calls.active = defaults.active;
    coreDelayCalls() = std::move(calls);
}

QThreadPool* latencyThreadPool() {
    // Eight measurements of a pass, one of the dashboard, and the bulk build.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(12);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

int latencyFromCoreDelay(qint64 coreDelay) {
    if (coreDelay <= 0)
        return kLatencyFailed;
    // A very fast node (a total of 1 or 2 ms) still answered: it must not read as a failure.
    const auto mean = std::llround(double(coreDelay) / 5.0);
    return int(std::clamp<long long>(mean, 1, std::numeric_limits<int>::max()));
}

QCoro::Task<int> tcpConnectLatency(QString host, int port, std::chrono::milliseconds timeout) {
    if (host.isEmpty() || port <= 0 || port > 65535)
        co_return kLatencyFailed;
    const auto socket = std::make_unique<QTcpSocket>();
    QElapsedTimer stopwatch;
    stopwatch.start();
    socket->connectToHost(host, quint16(port));
    // Name lookup, refusal and success each end in a state change; nothing else
    // runs between these checks and the waits, so none is missed.
    while (socket->state() != QAbstractSocket::ConnectedState &&
           socket->state() != QAbstractSocket::UnconnectedState) {
        const auto left = timeout - std::chrono::milliseconds(stopwatch.elapsed());
        if (left <= std::chrono::milliseconds(0))
            break;
        // A coarse timer may fire a little early: the loop then waits for the rest.
        SignalWait stateChange(socket.get(), &QAbstractSocket::stateChanged, left);
        co_await stateChange;
    }
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    const qint64 elapsed = stopwatch.elapsed();
    socket->abort();
    if (!connected)
        co_return kLatencyFailed;
    // A loopback connect can take less than a millisecond; it still answered.
    co_return int(std::max<qint64>(1, elapsed));
}

QCoro::Task<int> measureNodeLatency(QString link, std::optional<QString> prebuiltConfig,
                                    bool useRunningCore) {
    if (readPingMode() == 0) {
        const std::unique_ptr<NodeConfig> node = parseShareLink(link);
        QCoro::Task<int> connecting = tcpConnectLatency(node->host(), node->port());
        const int latency = co_await connecting;
        co_return latency;
    }
    // No argument or other temporary of a class type stays alive across a co_await
    // here: g++ 12 can destroy such temporaries twice. Tasks are made first, then awaited.
    QString config;
    if (prebuiltConfig)
        config = *prebuiltConfig;
    else {
        QCoro::Task<QString> building = buildNodeConfigAsync(link);
        config = co_await building;
    }
    const CoreDelayCalls calls = coreDelayCalls();
    QFuture<qint64> measuring;
    if (useRunningCore)
        measuring = startDelayCall(calls.active);
    else
        measuring = startDelayCall([outbound = calls.outbound, config] { return outbound(config); });
    const qint64 delay = co_await measuring;
    co_return latencyFromCoreDelay(delay);
}

QCoro::Task<QList<std::optional<QString>>> buildNodeConfigsInBackground(QList<std::optional<QString>> links) {
    const nlohmann::ordered_json dns = dnsSectionForPreset();
    QFuture<QList<std::optional<QString>>> future =
        QtConcurrent::run(latencyThreadPool(), [links = std::move(links), dns]() {
            QList<std::optional<QString>> configs;
            configs.reserve(links.size());
            for (const std::optional<QString>& link : links) {
                std::optional<QString> config;
                if (link && !link->trimmed().isEmpty()) {
                    try {
                        config = buildNodeConfig(*link, dns);
                    } catch (...) {
                        // The node shows as failed; its link is not repeated anywhere.
                    }
                }
                configs.append(std::move(config));
            }
            return configs;
        });
    QList<std::optional<QString>> configs = co_await future;
    co_return configs;
}

} // namespace quolva
