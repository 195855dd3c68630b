// Reload time of a store that holds a large server list, and reading the list
// back, at 100 to 100,000 entries; "per_entry" is the cost of one entry.
#include "BenchMain.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quolva;

namespace {

// A fresh store in its own folder holding a list of the given size and a token.
struct FilledStore {
    QTemporaryDir dir;

    explicit FilledStore(int size) {
        resetPreferenceStoreForTesting();
        QCoro::waitFor(openPreferenceStore(dir.filePath(QStringLiteral("p.json"))));
        std::vector<std::string> entries;
        for (int i = 0; i < size; ++i) {
            const std::string n = std::to_string(i);
            entries.push_back(
                R"({"name":"Server )" + n +
                R"(","info":null,"data":"vless://6f1c2a4e-1b7d-4c3f-9a55-2d1e8f0b7c11@node)" + n +
                R"(.example.net:443?type=ws&security=tls&path=%2Fws&host=cdn.example.net&sni=cdn.example.net#Server)" +
                n + R"(","flag":"SG","ping":null})");
        }
        QCoro::waitFor(saveServerList(entries));
        QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("token")));
    }
    ~FilledStore() { resetPreferenceStoreForTesting(); }
};

void perEntry(benchmark::State& state) {
    state.counters["per_entry"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("entries")->Arg(100)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    // The reload runs on a worker thread: wall time is the figure.
    b->UseRealTime();
}

void BM_ReloadServerList(benchmark::State& state) {
    const FilledStore store(int(state.range(0)));
    for (auto _ : state) {
        bool ok = QCoro::waitFor(reloadPreferences());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["listBytes"] = double(readEncryptedString(prefs::kDataList)->size());
    perEntry(state);
}
BENCHMARK(BM_ReloadServerList)->Apply(sizes);

void BM_ReadServerListAfterReload(benchmark::State& state) {
    const FilledStore store(int(state.range(0)));
    QCoro::waitFor(reloadPreferences());
    for (auto _ : state) {
        auto list = readServerList();
        benchmark::DoNotOptimize(list);
    }
    perEntry(state);
}
BENCHMARK(BM_ReadServerListAfterReload)->Apply(sizes);

} // namespace

QUOLVA_BENCHMARK_MAIN()
