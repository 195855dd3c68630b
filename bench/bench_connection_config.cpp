// The load-balanced connection document of a large server list, with user rules
// and "Optimize Routing": the heaviest build the dashboard starts. At 100 to
// 100,000 nodes; "per_node" is the cost of one node.

#include "BenchMain.h"
#include "ConnectionConfig.h"
#include "NodeConfigDocument.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace quolva;

namespace {

QStringList serverLinks(int count) {
    QStringList links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString host = QStringLiteral("node%1.example.com").arg(i);
        switch (i % 4) {
        case 0: {
            const QString json =
                QStringLiteral(R"({"v":"2","ps":"VMess %1","add":"%2","port":"443",)"
                               R"("id":"a3482e88-686a-4a58-8126-99c9df64b7bf","aid":"0","net":"ws",)"
                               R"("host":"%2","path":"/ws","tls":"tls","sni":"%2"})")
                    .arg(i)
                    .arg(host);
            links.append(QStringLiteral("vmess://") + QString::fromLatin1(json.toUtf8().toBase64()));
            break;
        }
        case 1:
            links.append(
                QStringLiteral("vless://b831381d-6324-4d53-ad4f-8cda48b30811@%1:443?type=tcp&security=tls"
                               "&sni=%1&fp=chrome#VLESS%20%2")
                    .arg(host)
                    .arg(i));
            break;
        case 2:
            links.append(QStringLiteral("trojan://secret%2@%1:443?type=ws&path=%2Ft&host=%1#Trojan%20%2")
                             .arg(host)
                             .arg(i));
            break;
        default:
            links.append(
                QStringLiteral("ss://YWVzLTI1Ni1nY206c3NQYXNzMjAyNg@%1:8388#SS%20%2").arg(host).arg(i));
            break;
        }
    }
    return links;
}

RoutingRuleSet userRules() {
    RoutingRuleSet set;
    for (int i = 0; i < 20; ++i) {
        set.direct.append({RoutingMatcherType::domain, QStringLiteral("direct%1.example").arg(i)});
        set.proxy.append({RoutingMatcherType::keyword, QStringLiteral("via%1").arg(i)});
        set.block.append({RoutingMatcherType::full, QStringLiteral("ads%1.example").arg(i)});
    }
    set.direct.append({RoutingMatcherType::geoIp, QStringLiteral("private")});
    set.block.append({RoutingMatcherType::geoSite, QStringLiteral("category-ads-all")});
    return set;
}

void BM_LoadBalancedDocument(benchmark::State& state) {
    const QStringList links = serverLinks(int(state.range(0)));
    QStringList names;
    for (int i = 0; i < links.size(); ++i)
        names.append(QStringLiteral("Server %1").arg(i));
    const RoutingRuleSet rules = userRules();
    const ConnectionConfigContext context{dnsSectionForPreset(0),
                                          QStringLiteral("https://probe.example/generate_204")};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ConfigBuildResult result = buildConnectionConfigNow(LoadBalancingStrategy::leastPing, true,
                                                                  true, rules, names, links, context);
        bytes = std::size_t(result.configJson.size());
        benchmark::DoNotOptimize(result.configJson.constData());
    }
    state.counters["document_bytes"] = double(bytes);
    state.counters["per_node"] = benchmark::Counter(
        double(links.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadBalancedDocument)
    ->ArgName("nodes")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_NodeDocument(benchmark::State& state) {
    const QStringList links = serverLinks(4);
    const auto dns = dnsSectionForPreset(0);
    for (auto _ : state) {
        for (const QString& link : links)
            benchmark::DoNotOptimize(buildNodeConfig(link, dns).constData());
    }
    state.SetItemsProcessed(state.iterations() * links.size());
}
BENCHMARK(BM_NodeDocument)->Unit(benchmark::kMicrosecond);

} // namespace

QUOLVA_BENCHMARK_MAIN()
