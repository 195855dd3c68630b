// The connection document: the merged group against its expected file, the
// single connection, and every message of a failed or partial build.

#include "ConnectionConfig.h"
#include "DeploymentSettings.h"
#include "GoldenFiles.h"
#include "NodeConfigDocument.h"
#include "PreferenceStore.h"
#include "ShareLink.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {

const QString kProbe = QStringLiteral("https://connectivity.example/generate_204");

QString vmessLink(const char* json) {
    return QStringLiteral("vmess://") + QString::fromLatin1(QByteArray(json).toBase64());
}

QString customConfig(const char* outbound) {
    return QString::fromUtf8(R"({"outbounds":[)") + outbound + "]}";
}

ConfigBuildResult build(bool loadBalanced, const QStringList& names, const QStringList& links,
                        LoadBalancingStrategy strategy = LoadBalancingStrategy::leastPing,
                        bool optimize = false, const RoutingRuleSet& set = {}) {
    return QCoro::waitFor(buildConnectionConfig(strategy, loadBalanced, optimize, set, names, links));
}

// The message of the ConfigBuildError the build fails with; empty when it succeeds.
// Caught inside a coroutine: QCoro's waitFor never returns from a task that throws.
QCoro::Task<QString> failureOf(bool loadBalanced, QStringList names, QStringList links) {
    try {
        const RoutingRuleSet noRules;
        co_await buildConnectionConfig(LoadBalancingStrategy::leastPing, loadBalanced, false, noRules, names,
                                       links);
    } catch (const ConfigBuildError& e) {
        co_return e.message();
    }
    co_return QString();
}

QString failure(bool loadBalanced, const QStringList& names, const QStringList& links) {
    return QCoro::waitFor(failureOf(loadBalanced, names, links));
}

QString str(const Json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

Json documentOf(const ConfigBuildResult& result) {
    return Json::parse(result.configJson.toStdString());
}

} // namespace

class ConnectionConfigTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QString m_trojan = QStringLiteral("trojan://pw@t.example.com:443?security=tls#T");
    const QString m_ss = QStringLiteral("ss://YWVzLTI1Ni1nY206c3NQYXNzMjAyNg@t.example.com:8388#S");

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("p.json")))));
        deployment().probeUrl = kProbe;
    }

    void groupWithOneBadLinkMatchesTheExpectedFile() {
        const QStringList links = testing::goldenLines(QStringLiteral("group-one-bad-link.txt"));
        QCOMPARE(links.size(), 3);
        const ConfigBuildResult result = build(true, {"VMess WS", "  Broken  ", "Trojan gRPC"}, links);
        QVERIFY(result.loadBalanced);
        QCOMPARE(result.skippedCount, 1);
        QCOMPARE(result.skippedMessages, QStringList{"Broken: link cấu hình không hợp lệ"});
        QCOMPARE(result.serverAddresses, (QStringList{"vmess.example.com", "trojan.example.com"}));
        const Json doc = documentOf(result);
        QCOMPARE(result.configJson, QString::fromStdString(doc.dump())); // compact
        QCOMPARE(QByteArray::fromStdString(doc.dump(2) + "\n"),
                 testing::readGolden("group-one-bad-link.json"));
    }

    void singleConnectionTargetsItsOutbound() {
        RoutingRuleSet set;
        set.proxy = {{RoutingMatcherType::domain, QStringLiteral("example.org")}};
        set.direct = {{RoutingMatcherType::geoIp, QStringLiteral("private")}};
        const QString blankTag = customConfig(
            R"({"tag":"  ","protocol":"VMess","settings":{"vnext":[{"address":"v.example","port":1,"users":[{"id":"u"}]}]}})");
        const ConfigBuildResult result =
            build(false, {}, {blankTag}, LoadBalancingStrategy::leastPing, false, set);
        QVERIFY(!result.loadBalanced);
        QCOMPARE(result.skippedCount, 0);
        QCOMPARE(result.serverAddresses, QStringList{"v.example"});
        const Json doc = documentOf(result);
        QCOMPARE(str(doc["outbounds"][0]["tag"]), QStringLiteral("proxy"));
        QCOMPARE(doc["outbounds"][1].dump(),
                 R"({"tag":"direct","protocol":"freedom","settings":{"domainStrategy":"UseIP"}})");
        QCOMPARE(str(doc["routing"]["rules"][0]["outboundTag"]), QStringLiteral("proxy"));
        QCOMPARE(doc["routing"]["rules"].back().dump(),
                 R"({"type":"field","port":"0-65535","outboundTag":"proxy"})");
        QCOMPARE(doc["routing"]["balancers"].size(), 0u);
        QVERIFY(!doc.contains("observatory") && !doc.contains("burstObservatory"));

        // A share link without rules keeps the plain section of its node document.
        const ConfigBuildResult plain = build(false, {}, {m_trojan});
        QCOMPARE(documentOf(plain)["routing"].dump(), R"({"domainStrategy":"UseIp"})");
    }

    void observatoryFollowsTheStrategy_data() {
        QTest::addColumn<LoadBalancingStrategy>("strategy");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("absent");
        QTest::newRow("leastPing") << LoadBalancingStrategy::leastPing << "observatory"
                                   << "burstObservatory";
        QTest::newRow("roundRobin") << LoadBalancingStrategy::roundRobin << "observatory"
                                    << "burstObservatory";
        QTest::newRow("leastLoad") << LoadBalancingStrategy::leastLoad << "burstObservatory"
                                   << "observatory";
    }
    void observatoryFollowsTheStrategy() {
        QFETCH(LoadBalancingStrategy, strategy);
        QFETCH(QString, member);
        QFETCH(QString, absent);
        const Json doc = documentOf(build(true, {}, {m_trojan, m_ss}, strategy));
        QVERIFY(!doc.contains(absent.toStdString()));
        QCOMPARE(std::prev(doc.end()).key(), member.toStdString());
        QCOMPARE(std::prev(doc.end(), 2).key(), std::string("routing"));
        if (strategy == LoadBalancingStrategy::leastLoad) {
            QCOMPARE(
                doc["burstObservatory"].dump(),
                R"({"subjectSelector":["quolva-node-"],"pingConfig":{"destination":")" +
                    kProbe.toStdString() +
                    R"(","connectivity":"","interval":"30s","sampling":5,"timeout":"5s","httpMethod":"GET"}})");
        }

        // A custom first node that carries the other form loses it.
        const QString custom =
            QStringLiteral(R"({"observatory":{},"burstObservatory":{},"outbounds":[)"
                           R"({"protocol":"socks","settings":{"servers":[{"address":"s.example"}]}}]})");
        const Json merged = documentOf(build(true, {}, {custom}, strategy));
        QVERIFY(!merged.contains(absent.toStdString()));
        QVERIFY(merged.contains(member.toStdString()));
    }

    void addressesOnceInFirstSeenOrder() {
        const QString wireguard = customConfig(
            R"({"protocol":"wireguard","settings":{"secretKey":"k","peers":[{"endpoint":"[2001:DB8::1]:51820","publicKey":"p"},)"
            R"({"endpoint":"bad host:1"},{"endpoint":""}]}})");
        const ConfigBuildResult result = build(true, {}, {m_trojan, m_ss, wireguard, m_trojan});
        QCOMPARE(result.serverAddresses, (QStringList{"t.example.com", "2001:db8::1"}));
        const Json doc = documentOf(result);
        QStringList tags;
        for (const Json& ob : doc["outbounds"])
            tags.append(QString::fromStdString(ob["tag"].get<std::string>()));
        QCOMPARE(tags, (QStringList{"quolva-node-0000", "quolva-node-0001", "quolva-node-0002",
                                    "quolva-node-0003", "direct", "blackhole"}));
    }

    void failureMessages_data() {
        QTest::addColumn<bool>("loadBalanced");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("message");

        QTest::newRow("no link") << true << QStringList() << QStringList()
                                 << "Không có máy chủ để tạo cấu hình Xray";
        QTest::newRow("blank link") << false << QStringList{"A"} << QStringList{" \t"}
                                    << "A: thiếu link cấu hình";
        QTest::newRow("JSON number") << false << QStringList{"A"} << QStringList{"42"}
                                     << "A: JSON cấu hình Xray không hợp lệ";
        QTest::newRow("unknown scheme, missing name")
            << false << QStringList() << QStringList{"foo://x"} << "Máy chủ 1: link cấu hình không hợp lệ";
        QTest::newRow("no proxy outbound")
            << false << QStringList{"A"}
            << QStringList{customConfig(R"({"protocol":"freedom"},{"protocol":" "})")}
            << "A: không tìm thấy outbound proxy";
        QTest::newRow("no address") << false << QStringList{"A"}
                                    << QStringList{customConfig(
                                           R"({"protocol":"vmess","settings":{"vnext":[{"address":" "}]}})")}
                                    << "A: outbound proxy thiếu địa chỉ máy chủ";
        QTest::newRow("vless unknown- id")
            << false << QStringList{"A"} << QStringList{"vless://unknown-id@v.example:443?security=tls"}
            << "A: vless thiếu user ID";
        QTest::newRow("vmess unknown- id")
            << false << QStringList{"A"}
            << QStringList{vmessLink(R"({"add":"v.example","port":"443","id":"unknown-7"})")}
            << "A: vmess thiếu user ID";
        QTest::newRow("vmess null id")
            << false << QStringList{"A"}
            << QStringList{customConfig(
                   R"({"protocol":"VMESS","settings":{"vnext":[{"address":"v","users":[{"id":null}]}]}})")}
            << "A: vmess thiếu user ID";
        QTest::newRow("trojan null password")
            << false << QStringList{"A"} << QStringList{"trojan://null@t.example:443"}
            << "A: trojan thiếu password";
        QTest::newRow("trojan placeholder password")
            << false << QStringList{"A"}
            << QStringList{customConfig(
                   R"({"protocol":"trojan","settings":{"servers":[{"address":"t","password":" unknown-password "}]}})")}
            << "A: trojan thiếu password";
        QTest::newRow("shadowsocks null password")
            << false << QStringList{"A"} << QStringList{"ss://aes-256-gcm:null@s.example:8388"}
            << "A: shadowsocks thiếu method hoặc password";
        QTest::newRow("wireguard without peer key")
            << false << QStringList{"A"}
            << QStringList{customConfig(
                   R"({"protocol":"wireguard","settings":{"secretKey":"k","peers":[{"endpoint":"1.2.3.4:51820"}]}})")}
            << "A: wireguard thiếu private/public key";
        QTest::newRow("single fails at its first fault")
            << false << QStringList{"Bad", "Good"} << QStringList{"nope", m_trojan}
            << "Bad: link cấu hình không hợp lệ";

        QTest::newRow("group of four failing links")
            << true << QStringList{"A", "B"} << QStringList{"", "x://y", "42", "trojan://null@t:1"}
            << "Không có máy chủ hợp lệ. A: thiếu link cấu hình; B: link cấu hình không hợp lệ; và 2 máy chủ "
               "khác";
        QTest::newRow("group of two failing links") << true << QStringList() << QStringList{"", "x"}
                                                    << "Không có máy chủ hợp lệ. Máy chủ 1: thiếu link cấu "
                                                       "hình; Máy chủ 2: link cấu hình không hợp lệ";
    }
    void failureMessages() {
        QFETCH(bool, loadBalanced);
        QFETCH(QStringList, names);
        QFETCH(QStringList, links);
        QFETCH(QString, message);
        QCOMPARE(failure(loadBalanced, names, links), message);
    }

    void displayNames_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        const QString sixty(60, QLatin1Char('n'));
        QTest::newRow("61 characters")
            << QStringList{sixty + "X"} << 0 << QString(57, QLatin1Char('n')) + "...";
        QTest::newRow("60 characters") << QStringList{sixty} << 0 << sixty;
        QTest::newRow("trimmed") << QStringList{"  Tokyo 1 "} << 0 << "Tokyo 1";
        QTest::newRow("missing for index 4") << QStringList{"a", "b"} << 4 << "Máy chủ 5";
        QTest::newRow("blank") << QStringList{"   "} << 0 << "Máy chủ 1";
        // Characters, not UTF-16 units: a flag is never cut in half.
        const QString flag = QStringLiteral("🇯🇵");
        QTest::newRow("flag names") << QStringList{flag.repeated(31)} << 0 << flag.repeated(28) + "🇯...";
        QTest::newRow("flags at the limit") << QStringList{flag.repeated(30)} << 0 << flag.repeated(30);
    }
    void displayNames() {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QFETCH(QString, shown);
        QCOMPARE(nodeDisplayName(names, index), shown);
    }

    void describeConfigError_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("described");
        QTest::newRow("build error") << 0 << "Máy chủ 3: x"
                                     << "Máy chủ 3: x";
        QTest::newRow("format error") << 1 << "outbound proxy thiếu settings"
                                      << "outbound proxy thiếu settings";
        QTest::newRow("share link error") << 2 << "url is invalid: trojan missing host or password"
                                          << "link cấu hình không hợp lệ";
        QTest::newRow("argument error") << 3 << "Invalid argument (port)"
                                        << "link cấu hình không hợp lệ";
        QTest::newRow("null value") << 4 << ""
                                    << "link cấu hình thiếu trường bắt buộc";
        QTest::newRow("missing key") << 5 << ""
                                     << "link cấu hình thiếu trường bắt buộc";
        QTest::newRow("prefix removed") << 6 << "FormatException:   bad base64 "
                                        << "bad base64";
        QTest::newRow("empty") << 6 << "Exception: "
                               << "không thể đọc cấu hình";
        QTest::newRow("140 kept") << 6 << QString(140, QLatin1Char('e')) << QString(140, QLatin1Char('e'));
        QTest::newRow("141 cut") << 6 << QString(141, QLatin1Char('e'))
                                 << QString(137, QLatin1Char('e')) + "...";
        QTest::newRow("not an exception") << 7 << ""
                                          << "không thể đọc cấu hình";
    }
    void describeConfigError() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, described);
        std::exception_ptr error;
        try {
            switch (kind) {
            case 0:
                throw ConfigBuildError(text);
            case 1:
                throw ConfigFormatError(text);
            case 2:
                throw InvalidShareLink(text);
            case 3:
                throw std::invalid_argument(text.toStdString());
            case 4:
                (void)Json(nullptr).get<std::string>();
                break;
            case 5:
                (void)Json::object().at("id");
                break;
            case 6:
                throw std::runtime_error(text.toStdString());
            default:
                throw 7;
            }
        } catch (...) {
            error = std::current_exception();
        }
        QVERIFY(error);
        QCOMPARE(quolva::describeConfigError(error), described);
    }

    void summarizeSkippedNodes_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << QStringList() << "Không thể đọc cấu hình máy chủ.";
        QTest::newRow("one") << QStringList{"a"} << "a";
        QTest::newRow("two") << QStringList{"a", "b"} << "a; b";
        QTest::newRow("three") << QStringList{"a", "b", "c"} << "a; b; và 1 máy chủ khác";
    }
    void summarizeSkippedNodes() {
        QFETCH(QStringList, messages);
        QFETCH(QString, summary);
        QCOMPARE(quolva::summarizeSkippedNodes(messages), summary);
    }

    void validatorChecksInOrder_data() {
        QTest::addColumn<QString>("outbound");
        QTest::addColumn<QString>("message");
        QTest::newRow("no protocol") << R"({"settings":{"address":"a"}})"
                                     << "outbound proxy thiếu protocol";
        QTest::newRow("settings not an object") << R"({"protocol":"socks","settings":[]})"
                                                << "outbound proxy thiếu địa chỉ máy chủ";
        QTest::newRow("shadowsocks without method")
            << R"({"protocol":"shadowsocks","settings":{"servers":[{"address":"a","password":"p"}]}})"
            << "shadowsocks thiếu method hoặc password";
        QTest::newRow("other protocols pass") << R"({"protocol":"hysteria","settings":{"address":"h"}})"
                                              << "";
    }
    void validatorChecksInOrder() {
        QFETCH(QString, outbound);
        QFETCH(QString, message);
        QString got;
        try {
            validateProxyOutbound(Json::parse(outbound.toStdString()));
        } catch (const ConfigFormatError& e) {
            got = e.message();
        }
        QCOMPARE(got, message);
    }

    void largeGroupInTheBackground() {
        QStringList links;
        for (int i = 0; i < 300; ++i)
            links.append(QStringLiteral("socks://u:p@10.%1.%2.1:1080").arg(i / 250).arg(i % 250));
        links.insert(150, QStringLiteral("broken"));
        const ConfigBuildResult result = build(true, {}, links, LoadBalancingStrategy::roundRobin, true);
        QCOMPARE(result.skippedMessages, QStringList{"Máy chủ 151: link cấu hình không hợp lệ"});
        QCOMPARE(result.serverAddresses.size(), 300);
        const Json doc = documentOf(result);
        QCOMPARE(doc["outbounds"].size(), 302u);
        QCOMPARE(str(doc["outbounds"][299]["tag"]), QStringLiteral("quolva-node-0299"));
        QCOMPARE(str(doc["routing"]["balancers"][0]["fallbackTag"]), QStringLiteral("quolva-node-0000"));
    }
};

QTEST_GUILESS_MAIN(ConnectionConfigTest)
#include "tst_connection_config.moc"
