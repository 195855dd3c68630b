// Decoding and parsing a subscription of 10,000 share links, in each layer form.
#include "BenchMain.h"
#include "ProxyOutbound.h"
#include "ShareLink.h"
#include "SubscriptionDecoding.h"
#include "support/SubscriptionContent.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace quolva;

namespace {

constexpr int kLinks = 10000;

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

QString plainList() {
    static const QString list = [] {
        QStringList lines;
        for (int i = 0; i < kLinks; ++i)
            lines.append(link(i));
        return lines.join(u'\n');
    }();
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

QString content(Form form) {
    switch (form) {
    case plain:
        return plainList();
    case base64Form:
        return base64(plainList());
    case invisibleForm:
        return invisible(plainList());
    case invisibleCipher:
        return invisible(encipher(plainList()));
    case invisibleCipherBase64:
        return invisible(encipher(base64(plainList())));
    }
    return {};
}

void setLabel(benchmark::State& state, const QString& text) {
    state.counters["links"] = kLinks;
    state.counters["contentChars"] = double(text.size());
    state.SetItemsProcessed(state.iterations() * kLinks);
}

// The whole decoding: layers, lines, parsing, entries.
void BM_DecodeSubscription(benchmark::State& state) {
    const QString text = content(Form(state.range(0)));
    qsizetype count = 0;
    for (auto _ : state) {
        const auto entries = decodeSubscriptionEntries(text);
        count = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    if (count != kLinks)
        state.SkipWithError("not every link decoded");
    setLabel(state, text);
}

// The layers alone.
void BM_PeelLayers(benchmark::State& state) {
    const QString text = content(Form(state.range(0)));
    for (auto _ : state) {
        const QString list = peelSubscriptionLayers(text);
        benchmark::DoNotOptimize(list);
    }
    setLabel(state, text);
}

// Parsing the 10,000 links and writing each proxy outbound.
void BM_ParseLinksAndOutbounds(benchmark::State& state) {
    const QStringList lines = plainList().split(u'\n');
    for (auto _ : state) {
        for (const QString& line : lines) {
            const auto node = parseShareLink(line);
            auto outbound = proxyOutbound(*node);
            benchmark::DoNotOptimize(outbound);
        }
    }
    setLabel(state, plainList());
}

void forms(benchmark::internal::Benchmark* b) {
    b->ArgName("form");
    for (int form = plain; form <= invisibleCipherBase64; ++form)
        b->Arg(form);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_DecodeSubscription)->Apply(forms);
BENCHMARK(BM_PeelLayers)->Apply(forms);
BENCHMARK(BM_ParseLinksAndOutbounds)->Unit(benchmark::kMillisecond);

QUOLVA_BENCHMARK_MAIN()
