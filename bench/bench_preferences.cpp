// Reload time of a store that holds a large server list.
#include "BenchMain.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quolva;

static void BM_ReloadWith2000Servers(benchmark::State& state) {
    QTemporaryDir dir;
    resetPreferenceStoreForTesting();
    QCoro::waitFor(openPreferenceStore(dir.filePath(QStringLiteral("p.json"))));
    std::vector<std::string> entries;
    for (int i = 0; i < 2000; ++i) {
        entries.push_back(
            R"({"name":"Server )" + std::to_string(i) +
            R"(","info":null,"data":"vless://6f1c2a4e-1b7d-4c3f-9a55-2d1e8f0b7c11@node)" + std::to_string(i) +
            R"(.example.net:443?type=ws&security=tls&path=%2Fws&host=cdn.example.net&sni=cdn.example.net#Server)" +
            std::to_string(i) + R"(","flag":"SG","ping":null})");
    }
    QCoro::waitFor(saveServerList(entries));
    QCoro::waitFor(setEncryptedString(prefs::kAuthData, QStringLiteral("token")));
    for (auto _ : state) {
        bool ok = QCoro::waitFor(reloadPreferences());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["listBytes"] = double(readEncryptedString(prefs::kDataList)->size());
}
BENCHMARK(BM_ReloadWith2000Servers)->Unit(benchmark::kMillisecond);

static void BM_ReadServerListAfterReload(benchmark::State& state) {
    for (auto _ : state) {
        auto list = readServerList();
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReadServerListAfterReload)->Unit(benchmark::kMillisecond);

QUOLVA_BENCHMARK_MAIN()
