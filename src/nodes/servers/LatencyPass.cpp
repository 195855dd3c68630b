/*
 * Measures the latency of a list of servers with several coroutines at once and publishes the
 * results in batches. run starts the workers, which draw indexes from m_nextIndex and hand each
 * one to testServerAt; results gather in m_pending until the flush timer moves them to m_results
 * and signals the change. Each run and each invalidate raises m_generation, and a batch stamped
 * with another number is not published. The object may be destroyed while a coroutine waits, so a
 * QPointer is checked after the wait before members are touched again.
 */
#include "LatencyPass.h"

#include "LatencyTest.h"
#include "StoredSettings.h"

#include <QCoroTimer>
#include <QPointer>
#include <vector>

namespace quolva {

namespace {

// Calls whose arguments are temporaries of a class type are made into a named task
// first and awaited after: g++ 12 can destroy such temporaries twice when they span
// a co_await.
//
// The stagger and the batches are short; a coarse timer could stretch them by 5 %.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

LatencyPass::LatencyPass(QObject* parent)
    : QObject(parent), m_measure([](QString link, std::optional<QString> prebuilt) {
          return measureNodeLatency(std::move(link), std::move(prebuilt));
      }),
      m_buildConfigs(buildNodeConfigsInBackground), m_pingMode(readPingMode) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setInterval(kFlushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &LatencyPass::flushPingResults);
}

LatencyPass::~LatencyPass() = default;

void LatencyPass::setMeasure(Measure measure) {
    m_measure = std::move(measure);
}

void LatencyPass::setBuildConfigs(BuildConfigs build) {
    m_buildConfigs = std::move(build);
}

void LatencyPass::setPingMode(PingMode mode) {
    m_pingMode = std::move(mode);
}

// Hiding outdates the pass in progress; showing again does not restart it, so the caller has to
// call run.
void LatencyPass::setShown(bool shown) {
    m_shown = shown;
    if (!shown)
        invalidate();
}

std::optional<int> LatencyPass::resultAt(int index) const {
    const auto it = m_results.constFind(index);
    if (it == m_results.constEnd())
        return std::nullopt;
    return *it;
}

// Results already flushed stay in m_results, and marks in m_loading stay too; clearShown removes
// those.
void LatencyPass::invalidate() {
    ++m_generation;
    m_flushTimer.stop();
    m_pending.clear();
}

void LatencyPass::clearShown() {
    m_results.clear();
    m_loading.clear();
}

QCoro::Task<> LatencyPass::run(QList<ServerEntry> entries) {
    QPointer<LatencyPass> self(this);
    // Passes can overlap: a second run during the first takes the count from 1 to 2, and the
    // signal fires only when the count leaves 0 or returns to it.
    if (m_runningPasses++ == 0)
        Q_EMIT runningChanged();

    m_flushTimer.stop();
    m_pending.clear();
    const int g = ++m_generation;
    m_nextIndex = 0;
    m_entries = std::move(entries);
    if (m_shown) {
        m_loading.clear();
        Q_EMIT changed({});
    }

    const bool core = m_pingMode() != 0;
    QList<std::optional<QString>> prebuilt;
    bool go = true;
    if (core) {
        QList<std::optional<QString>> links;
        links.reserve(m_entries.size());
        for (const ServerEntry& entry : std::as_const(m_entries))
            links.append(entry.data);
        try {
            QCoro::Task<QList<std::optional<QString>>> building = m_buildConfigs(std::move(links));
            prebuilt = co_await building;
        } catch (...) {
            // No document at all: every node then records a failure.
            prebuilt.clear();
        }
        if (!self)
            co_return;
        // A pass overtaken during the build starts no workers but still reaches the decrement of
        // m_runningPasses.
        go = current(g);
    }

    if (go) {
        const int workers = std::min<int>(int(m_entries.size()), kMaxWorkers);
        m_lastWorkerCount = workers;
        std::vector<QCoro::Task<>> running;
        running.reserve(std::size_t(workers));
        // QCoro tasks start running when called, so the workers overlap here and the next loop
        // merely waits for them to finish. An empty list gives no workers.
        for (int j = 0; j < workers; ++j)
            running.push_back(latencyWorker(j, g, prebuilt, core));
        for (QCoro::Task<>& worker : running)
            co_await worker;
        if (!self)
            co_return;
    }
    if (--m_runningPasses == 0)
        Q_EMIT runningChanged();
}

QCoro::Task<> LatencyPass::latencyWorker(int worker, int g, QList<std::optional<QString>> prebuilt,
                                         bool core) {
    QPointer<LatencyPass> self(this);
    if (worker > 0) {
        co_await sleepPrecisely(worker * kWorkerStagger);
        if (!self)
            co_return;
    }
    while (current(g)) {
        // No co_await separates the read from the increment, so workers resuming on one thread
        // never draw the same index within a pass.
        const int index = m_nextIndex++;
        if (index >= m_entries.size())
            break;
        std::optional<QString> config;
        if (core && index < prebuilt.size())
            config = prebuilt.at(index);
        QCoro::Task<> testing = testServerAt(index, g, std::move(config), core);
        co_await testing;
        if (!self)
            co_return;
    }
}

QCoro::Task<> LatencyPass::testServerAt(int index, int g, std::optional<QString> prebuilt, bool core) {
    QPointer<LatencyPass> self(this);
    if (index < 0 || index >= m_entries.size())
        co_return;
    if (current(g)) {
        m_loading.insert(index);
        Q_EMIT changed({index});
    }
    // A copy, because another run can replace m_entries while the measurement below is awaited.
    const std::optional<QString> link = m_entries.at(index).data;
    if (!link || link->isEmpty()) {
        recordPingResult(index, kLatencyFailed, g);
        co_return;
    }
    if (core && !prebuilt) {
        // The node's document did not build: nothing to measure.
        recordPingResult(index, kLatencyFailed, g);
        co_return;
    }
    int result = kLatencyFailed;
    try {
        QCoro::Task<int> measuring = m_measure(*link, std::move(prebuilt));
        result = co_await measuring;
    } catch (...) {
        result = kLatencyFailed;
    }
    if (!self)
        co_return;
    recordPingResult(index, result, g);
}

void LatencyPass::recordPingResult(int index, int result, int g) {
    if (!current(g))
        return;
    m_pending.insert(index, result);
    // The timer is not restarted by later results, so a batch goes out kFlushInterval after its
    // first result even when more keep arriving.
    if (!m_flushTimer.isActive()) {
        m_flushGeneration = g;
        m_flushTimer.start();
    }
}

void LatencyPass::flushPingResults() {
    if (!m_shown || m_flushGeneration != m_generation)
        return;
    // Emptied before the signals, so results that a connected slot causes to be recorded go into a
    // fresh batch.
    const QHash<int, int> batch = std::exchange(m_pending, {});
    QList<int> indexes;
    indexes.reserve(batch.size());
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        m_loading.remove(it.key());
        m_results.insert(it.key(), it.value());
        indexes.append(it.key());
    }
    // QHash has no fixed order: keys met as 7, 2, 5 go out as 2, 5, 7.
    std::sort(indexes.begin(), indexes.end());
    Q_EMIT changed(indexes);
    Q_EMIT resultsFlushed(indexes);
}

} // namespace quolva
