// Decoding and parsing a subscription of share links, in each layer form, at 100 to
// 100,000 links; "per_link" is the cost of one link, so growth shows as it changes.
//
//   bench_subscription [--benchmark_filter=BM_DecodeSubscription/form:0/links:10000]
#include "BenchMain.h"
#include "ProxyOutbound.h"
#include "ShareLink.h"
#include "SubscriptionDecoding.h"
#include "support/SubscriptionContent.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <map>

using namespace quolva;

namespace {

QString link(int i) {
    const QString n = QString::number(i);
    switch (i % 6) {
    case 0:
        return QStringLiteral(
                   "vless://6f1c2a4e-1b7d-4c3f-9a55-2d1e8f0b7c11@node%1.example.net:443?type=ws&security=tls"
                   "&path=%2Fws&host=cdn.example.net&sni=cdn.example.net#%F0%9F%87%B8%F0%9F%87%AC+SG+%1")
            .arg(n);
    case 1:
        return QStringLiteral(
                   "vless://6f1c2a4e-1b7d-4c3f-9a55-2d1e8f0b7c11@%1.r.example.net:443?security=reality&sni="
                   "www.microsoft.com&fp=chrome&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc&sid=6ba85179"
                   "&type=tcp&flow=xtls-rprx-vision#Tokyo+%1")
            .arg(n);
    case 2: {
        const QByteArray json =
            QStringLiteral(R"({"v":"2","ps":"Ha Noi %1","add":"vm%1.example.net","port":"443",)"
                           R"("id":"a3482e88-686a-4a58-8126-99c9df64b7bf","aid":"0","net":"grpc",)"
                           R"("path":"svc","tls":"tls","sni":"vm.example.net"})")
                .arg(n)
                .toUtf8();
        return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64());
    }
    case 3:
        return QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzc3dvcmQ@198.51.%1.%2:8388#Hong+Kong+%3")
            .arg(i / 256 % 256)
            .arg(i % 256)
            .arg(n);
    case 4:
        return QStringLiteral("trojan://secret%1@t%1.example.net:443?sni=t.example.net&type=tcp#Trojan+%1")
            .arg(n);
    default:
        return QStringLiteral(
                   "hysteria2://auth%1@hy%1.example.net:8443?obfs=salamander&obfs-password=pw&sni=hy."
                   "example.net#HY2+%1")
            .arg(n);
    }
}

QString plainList(int links) {
    static std::map<int, QString> lists;
    QString& list = lists[links];
    if (list.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < links; ++i)
            lines.append(link(i));
        list = lines.join(u'\n');
    }
    return list;
}

QString base64(const QString& text) {
    return test::base64(text);
}

QString invisible(const QString& text) {
    return test::invisibleBytes(text.toUtf8(), test::alphabetOf());
}

QString encipher(const QString& text) {
    return QString::fromLatin1(
        test::encipherBytes(text.toUtf8(), test::builtInCipherKey(), QByteArray(16, '\x11')));
}

enum Form { plain, base64Form, invisibleForm, invisibleCipher, invisibleCipherBase64 };

QString content(Form form, int links) {
    const QString list = plainList(links);
    switch (form) {
    case plain:
        return list;
    case base64Form:
        return base64(list);
    case invisibleForm:
        return invisible(list);
    case invisibleCipher:
        return invisible(encipher(list));
    case invisibleCipherBase64:
        return invisible(encipher(base64(list)));
    }
    return {};
}

int linksOf(const benchmark::State& state) {
    return int(state.range(1));
}

void setLabel(benchmark::State& state, const QString& text, int links) {
    state.counters["contentChars"] = double(text.size());
    state.counters["per_link"] = benchmark::Counter(
        double(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * links);
}

// The whole decoding: layers, lines, parsing, entries.
void BM_DecodeSubscription(benchmark::State& state) {
    const int links = linksOf(state);
    const QString text = content(Form(state.range(0)), links);
    qsizetype count = 0;
    for (auto _ : state) {
        const auto entries = decodeSubscriptionEntries(text);
        count = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    if (count != links)
        state.SkipWithError("not every link decoded");
    setLabel(state, text, links);
}

// The layers alone.
void BM_PeelLayers(benchmark::State& state) {
    const int links = linksOf(state);
    const QString text = content(Form(state.range(0)), links);
    for (auto _ : state) {
        const QString list = peelSubscriptionLayers(text);
        benchmark::DoNotOptimize(list);
    }
    setLabel(state, text, links);
}

// Parsing the links and writing each proxy outbound.
void BM_ParseLinksAndOutbounds(benchmark::State& state) {
    const int links = int(state.range(0));
    const QStringList lines = plainList(links).split(u'\n');
    for (auto _ : state) {
        for (const QString& line : lines) {
            const auto node = parseShareLink(line);
            auto outbound = proxyOutbound(*node);
            benchmark::DoNotOptimize(outbound);
        }
    }
    setLabel(state, plainList(links), links);
}

constexpr int kSizes[] = {100, 1000, 10000, 100000};

void formsAndSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"form", "links"});
    for (int form = plain; form <= invisibleCipherBase64; ++form) {
        for (int links : kSizes)
            b->Args({form, links});
    }
    b->Unit(benchmark::kMillisecond);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("links");
    for (int links : kSizes)
        b->Arg(links);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_DecodeSubscription)->Apply(formsAndSizes);
BENCHMARK(BM_PeelLayers)->Apply(formsAndSizes);
BENCHMARK(BM_ParseLinksAndOutbounds)->Apply(sizes);

QUOLVA_BENCHMARK_MAIN()
