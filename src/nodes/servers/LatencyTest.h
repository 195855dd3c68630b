#pragma once

// Latency of one node: a plain TCP connect to its server, or a probe through the
// core (MeasureOutboundDelay with the node's own document, or MeasureDelay on the
// running connection). A latency is a whole number of milliseconds, at least 1;
// -1 means failed, timed out or unusable.
//
// The probe method is the preference ping_used_connect (readPingMode): 0 is the
// TCP connect, anything else the core.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QThreadPool;

namespace quolva {

inline constexpr int kLatencyFailed = -1;
inline constexpr std::chrono::milliseconds kTcpConnectTimeout{3000};

// The two native delay calls, as run in a background worker: the node's document
// (outbound), or the running connection (active). Each returns the core's value:
// the time of five probes in milliseconds, or <= 0 when it failed. They may
// throw; a throw counts as a failure.
struct CoreDelayCalls {
    std::function<qint64(const QString& configJson)> outbound;
    std::function<qint64()> active;
};
// measureOutboundInWorker and measureActiveInWorker of the core binding.
CoreDelayCalls defaultCoreDelayCalls();
// The calls measureNodeLatency makes from now on (tests count or stand in for the
// native calls); an empty member restores its default.
void setCoreDelayCalls(CoreDelayCalls calls);

// The pool the blocking native calls and the bulk document builds run in: its own
// threads, so eight measurements run at once on any machine and never starve the
// application's shared pool.
QThreadPool* latencyThreadPool();

// The core's value as a latency: a fifth of it, rounded to the nearest whole
// number (halves away from zero) and at least 1; a value <= 0 gives -1.
int latencyFromCoreDelay(qint64 coreDelay);

// Milliseconds from the start of the connect until it is established, at least 1;
// -1 when the name does not resolve, the connection is refused or does not complete
// within the timeout. The connection is closed again either way.
QCoro::Task<int> tcpConnectLatency(QString host, int port,
                                   std::chrono::milliseconds timeout = kTcpConnectTimeout);

// One node's latency by the stored method. TCP: the link is parsed (InvalidShareLink
// passes to the caller) and its host and port connected to. Core: the prebuilt
// document, else buildNodeConfigAsync(link) (its errors pass to the caller), is
// measured through MeasureOutboundDelay, or with useRunningCore through MeasureDelay.
QCoro::Task<int> measureNodeLatency(QString link, std::optional<QString> prebuiltConfig = std::nullopt,
                                    bool useRunningCore = false);

// The per-node documents of every link, built together in one background worker with
// the DNS section of the stored preset (read here, on the calling thread). An absent
// or blank link, or one whose document does not build, gives none in its place.
QCoro::Task<QList<std::optional<QString>>> buildNodeConfigsInBackground(QList<std::optional<QString>> links);

} // namespace quolva
