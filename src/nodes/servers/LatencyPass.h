#pragma once

// A latency pass over a server list, as the servers screen runs it: up to eight
// workers, started 40 ms apart, take the next index in turn and measure it; results
// reach the screen in batches, at most one batch per 80 ms.
//
// Every pass and every invalidate() starts a new generation. Work of an older
// generation is dropped: its workers stop at their next check and the results they
// still deliver are not shown. All state lives on the thread of the object (the UI
// thread); the workers are coroutines on it, so the shared next index needs no lock.

#include "ServerList.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

class LatencyPass : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWorkers = 8;
    static constexpr std::chrono::milliseconds kWorkerStagger{40};
    static constexpr std::chrono::milliseconds kFlushInterval{80};

    // One node's measurement; defaults to measureNodeLatency(link, prebuilt).
    using Measure = std::function<QCoro::Task<int>(QString link, std::optional<QString> prebuilt)>;
    // Every entry's document in one go; defaults to buildNodeConfigsInBackground.
    using BuildConfigs =
        std::function<QCoro::Task<QList<std::optional<QString>>>(QList<std::optional<QString>> links)>;
    // The method, read at the start of each pass; defaults to readPingMode.
    using PingMode = std::function<int()>;

    explicit LatencyPass(QObject* parent = nullptr);
    ~LatencyPass() override;

    void setMeasure(Measure measure);
    void setBuildConfigs(BuildConfigs build);
    void setPingMode(PingMode mode);

    // Whether the screen that shows the pass is up. Once false nothing is shown or
    // recorded any more, and the workers stop at their next check.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    // Measures every entry once. Shown results stay until a new one replaces them.
    // Completes when every worker has run out of indexes or seen a newer generation.
    QCoro::Task<> run(QList<ServerEntry> entries);

    // A new generation without a new pass (the screen rebuilt or closed): cancels the
    // flush timer and forgets pending results; running workers stop.
    void invalidate();
    // Forgets the shown results and the loading set.
    void clearShown();

    int generation() const { return m_generation; }
    std::optional<int> resultAt(int index) const;
    bool isLoading(int index) const { return m_loading.contains(index); }
    const QHash<int, int>& results() const { return m_results; }
    const QSet<int>& loading() const { return m_loading; }
    int pendingCount() const { return int(m_pending.size()); }
    bool flushArmed() const { return m_flushTimer.isActive(); }
    // Passes that have not completed yet (an old one ends at its workers' next check).
    bool isRunning() const { return m_runningPasses > 0; }
    // The number of workers the latest pass started.
    int lastWorkerCount() const { return m_lastWorkerCount; }

Q_SIGNALS:
    // The shown state of these indexes changed; an empty list means every index.
    void changed(const QList<int>& indexes);
    // A batch of results was shown (after `changed` for the same indexes).
    void resultsFlushed(const QList<int>& indexes);
    void runningChanged();

private:
    QCoro::Task<> latencyWorker(int worker, int generation, QList<std::optional<QString>> prebuilt,
                                bool core);
    QCoro::Task<> testServerAt(int index, int generation, std::optional<QString> prebuilt, bool core);
    void recordPingResult(int index, int result, int generation);
    void flushPingResults();
    bool current(int generation) const { return m_shown && generation == m_generation; }

    Measure m_measure;
    BuildConfigs m_buildConfigs;
    PingMode m_pingMode;

    bool m_shown = true;
    int m_generation = 0;
    int m_nextIndex = 0;
    QList<ServerEntry> m_entries;
    QSet<int> m_loading;
    QHash<int, int> m_pending;
    QHash<int, int> m_results;
    QTimer m_flushTimer;
    int m_flushGeneration = 0;
    int m_runningPasses = 0;
    int m_lastWorkerCount = 0;
};

} // namespace quolva
