// A latency pass over 200 local nodes, as the servers screen runs it (eight workers,
// staggered, results in batches), from the start of the pass until every result is
// shown: by TCP connect, and through the core library (all documents built in one
// worker, then MeasureOutboundDelay of five probes per node through a local SOCKS5
// relay to a local /generate_204).
//
//   bench_latency_pass [--benchmark_filter=Tcp|Core]

#include "../tests/nodes/LatencyServers.h"
#include "CoreLibrary.h"
#include "DeploymentSettings.h"
#include "LatencyPass.h"
#include "PreferenceStore.h"
#include "StoredSettings.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quolva;

namespace {

constexpr int kNodes = 200;
test::LatencyServers* g_servers = nullptr;

QList<ServerEntry> localNodes(quint16 port) {
    QList<ServerEntry> entries;
    for (int i = 0; i < kNodes; ++i)
        entries.append({QStringLiteral("SG"), QStringLiteral("Node %1").arg(i),
                        QStringLiteral("socks://127.0.0.1:%1#node-%2").arg(port).arg(i), std::nullopt,
                        std::nullopt});
    return entries;
}

void runPass(benchmark::State& state, int mode, quint16 port) {
    QCoro::waitFor(savePingMode(mode));
    const QList<ServerEntry> entries = localNodes(port);
    int failed = 0;
    for (auto _ : state) {
        LatencyPass pass;
        QCoro::waitFor(pass.run(entries));
        // The last batch is shown up to 80 ms after the last result.
        QElapsedTimer limit;
        limit.start();
        while (pass.results().size() < kNodes && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        failed = 0;
        for (int result : pass.results())
            failed += result < 1;
        failed += kNodes - int(pass.results().size());
    }
    state.counters["nodes/s"] =
        benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["failed"] = failed;
}

void BM_LatencyPassTcp(benchmark::State& state) {
    runPass(state, 0, g_servers->httpPort);
}

void BM_LatencyPassCore(benchmark::State& state) {
    runPass(state, 1, g_servers->socksPort);
}

} // namespace

BENCHMARK(BM_LatencyPassTcp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LatencyPassCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!QCoro::waitFor(openPreferenceStore(home.filePath(QStringLiteral("preferences.json"))))) {
        qWarning("bench_latency_pass: the preference store did not open");
        return 1;
    }
    test::LatencyServers servers;
    g_servers = &servers;
    deployment().probeUrl = servers.probeUrl();
    try {
        initCore();
    } catch (const CoreLibraryError& e) {
        qWarning("bench_latency_pass: %s", qPrintable(e.message()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_servers = nullptr;
    return 0;
}
