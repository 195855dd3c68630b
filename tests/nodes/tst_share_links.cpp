// Share links of every scheme into nodes and proxy outbounds, against
// hand-written expected outbounds in fixtures/.

#include "ProxyOutbound.h"
#include "ShareLink.h"

#include <QFile>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {

Json loadFixture(const char* file) {
    QFile f(QStringLiteral(QUOLVA_NODES_FIXTURES "/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read fixture %s", file);
    return Json::parse(f.readAll().toStdString());
}

QString vmessLink(const Json& object, const std::string& encoding) {
    const QByteArray json = QByteArray::fromStdString(object.dump());
    if (encoding == "urlsafe-unpadded")
        return QStringLiteral("vmess://") +
               QString::fromLatin1(
                   json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (encoding == "padded-with-blanks")
        return QStringLiteral("vmess://  ") + QString::fromLatin1(json.toBase64()) + QStringLiteral(" \t");
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64());
}

QString linkOf(const Json& row) {
    if (row.contains("vmess"))
        return vmessLink(row["vmess"], row.value("encoding", std::string("standard")));
    return QString::fromStdString(row["link"].get<std::string>());
}

void addFixtureRows(const char* file) {
    QTest::addColumn<QString>("caseJson");
    for (const Json& row : loadFixture(file))
        QTest::newRow(row["name"].get<std::string>().c_str()) << QString::fromStdString(row.dump());
}

void checkFixtureRow(const QString& caseJson) {
    const Json row = Json::parse(caseJson.toStdString());
    std::unique_ptr<NodeConfig> node;
    try {
        node = parseShareLink(linkOf(row));
    } catch (const InvalidShareLink& e) {
        QFAIL(qPrintable(QStringLiteral("parse failed: ") + e.message()));
    }
    if (row.contains("host"))
        QCOMPARE(node->host(), QString::fromStdString(row["host"].get<std::string>()));
    if (row.contains("port"))
        QCOMPARE(node->port(), row["port"].get<int>());
    if (row.contains("displayName"))
        QCOMPARE(node->displayName(), QString::fromStdString(row["displayName"].get<std::string>()));
    // The list's light parse names the same server.
    const auto identity = parseShareLink(linkOf(row), ShareLinkDetail::identity);
    QCOMPARE(identity->host(), node->host());
    QCOMPARE(identity->port(), node->port());
    QCOMPARE(identity->displayName(), node->displayName());
    const Json streamBefore = node->streamSettings;
    const Json outbound = proxyOutbound(*node);
    // Text comparison: member order counts, and a mismatch shows where.
    QCOMPARE(QString::fromStdString(outbound.dump(2)), QString::fromStdString(row["outbound"].dump(2)));
    QVERIFY(node->streamSettings == streamBefore);
}

QString errorOf(const QString& link, ShareLinkDetail detail = ShareLinkDetail::full) {
    try {
        parseShareLink(link, detail);
    } catch (const InvalidShareLink& e) {
        return e.message();
    }
    return QStringLiteral("(parsed)");
}

QString base64(const QString& text, bool urlSafe = false) {
    return QString::fromLatin1(
        text.toUtf8().toBase64(urlSafe ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                       : QByteArray::Base64Encoding));
}

} // namespace

class ShareLinkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void vlessLinks_data() { addFixtureRows("vless.json"); }
    void vlessLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void vmessLinks_data() { addFixtureRows("vmess.json"); }
    void vmessLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void trojanLinks_data() { addFixtureRows("trojan.json"); }
    void trojanLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void shadowsocksLinks_data() { addFixtureRows("shadowsocks.json"); }
    void shadowsocksLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void socksAndHttpLinks_data() { addFixtureRows("socks_http.json"); }
    void socksAndHttpLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void wireguardLinks_data() { addFixtureRows("wireguard.json"); }
    void wireguardLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void hysteriaLinks_data() { addFixtureRows("hysteria.json"); }
    void hysteriaLinks() {
        QFETCH(QString, caseJson);
        checkFixtureRow(caseJson);
    }

    void rejectedLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("url is invalid");
        QTest::newRow("scheme in capitals passes dispatch, fails the prefix")
            << QStringLiteral("VLESS://id@host.example.com:443") << invalid;
        QTest::newRow("no separator: the whole text lower-cased")
            << QStringLiteral("Just Some Text") << QStringLiteral("url is invalid - just some text");
        QTest::newRow("unknown scheme")
            << QStringLiteral("FTP://files.example.com") << QStringLiteral("url is invalid - ftp");
        QTest::newRow("empty line") << QString() << QStringLiteral("url is invalid - ");
        QTest::newRow("vless without id") << QStringLiteral("vless://host.example.com:443")
                                          << QStringLiteral("url is invalid: vless missing host or id");
        QTest::newRow("vless without host") << QStringLiteral("vless://id@:443")
                                            << QStringLiteral("url is invalid: vless missing host or id");
        QTest::newRow("port out of range") << QStringLiteral("vless://id@host.example.com:65536") << invalid;
        QTest::newRow("port not a number") << QStringLiteral("vless://id@host.example.com:44x") << invalid;
        QTest::newRow("blank in the host") << QStringLiteral("vless://id@bad host:443") << invalid;
        QTest::newRow("unclosed IPv6 literal") << QStringLiteral("vless://id@[2001:db8::1:443") << invalid;
        QTest::newRow("carriage return on the host")
            << QStringLiteral("trojan://pw@host.example.com\r") << invalid;
        QTest::newRow("trojan without password")
            << QStringLiteral("trojan://@host.example.com:443")
            << QStringLiteral("url is invalid: trojan missing host or password");
        const QString ss = QStringLiteral("url is invalid: shadowsocks missing host/method/password");
        QTest::newRow("ss with an unknown method") << QStringLiteral("ss://rc5:pw@host.example.com:1") << ss;
        QTest::newRow("ss method in capitals")
            << QStringLiteral("ss://") + base64(QStringLiteral("AES-256-GCM:pw"), true) +
                   QStringLiteral("@h:1")
            << ss;
        QTest::newRow("ss without password") << QStringLiteral("ss://aes-256-gcm:@host.example.com:1") << ss;
        QTest::newRow("ss without host") << QStringLiteral("ss://aes-256-gcm:pw@:1") << ss;
        QTest::newRow("socks without host")
            << QStringLiteral("socks://user:pw@:1080") << QStringLiteral("url is invalid: missing host");
        QTest::newRow("http user info starting with a colon")
            << QStringLiteral("http://:pw@proxy.example.com:1")
            << QStringLiteral("url is invalid: http credentials");
        QTest::newRow("socks base64 credentials without colon")
            << QStringLiteral("socks://") + base64(QStringLiteral("nocolon")) +
                   QStringLiteral("@h.example.com:1")
            << QStringLiteral("url is invalid: socks credentials");
        QTest::newRow("socks credentials neither plain nor base64")
            << QStringLiteral("socks://no*colon@h.example.com:1")
            << QStringLiteral("url is invalid: socks credentials");
        const QString wg = QStringLiteral("url is invalid: wireguard missing host/private/public key");
        QTest::newRow("wireguard without public key")
            << QStringLiteral("wireguard://priv@wg.example.com:1") << wg;
        QTest::newRow("wireguard with a blank secret key")
            << QStringLiteral("wireguard://%20@wg.example.com:1?publickey=pub") << wg;
        QTest::newRow("wireguard with a blank public key")
            << QStringLiteral("wireguard://priv@wg.example.com:1?publickey=%20") << wg;
        QTest::newRow("wireguard without user info")
            << QStringLiteral("wireguard://wg.example.com:1?publickey=pub") << wg;
        QTest::newRow("hysteria2 without host") << QStringLiteral("hysteria2://auth@:443")
                                                << QStringLiteral("url is invalid: hysteria2 missing host");
        QTest::newRow("hysteria without host")
            << QStringLiteral("hysteria://") << QStringLiteral("url is invalid: hysteria missing host");
        QTest::newRow("vmess in capitals")
            << QStringLiteral("VMESS://") + base64(QStringLiteral("{}")) << invalid;
        QTest::newRow("vmess not base64") << QStringLiteral("vmess://not*base64") << invalid;
        QTest::newRow("vmess not JSON")
            << QStringLiteral("vmess://") + base64(QStringLiteral("hello")) << invalid;
        QTest::newRow("vmess JSON list")
            << QStringLiteral("vmess://") + base64(QStringLiteral("[{\"add\":\"a\"}]")) << invalid;
        QTest::newRow("vmess deeply nested")
            << QStringLiteral("vmess://") + base64(QStringLiteral("{\"add\":\"a\",\"id\":\"b\",\"x\":") +
                                                   QString(5000, QLatin1Char('[')) +
                                                   QString(5000, QLatin1Char(']')) + QStringLiteral("}"))
            << invalid;
        QTest::newRow("vmess without id")
            << QStringLiteral("vmess://") + base64(QStringLiteral("{\"add\":\"a.example.com\",\"id\":\"\"}"))
            << QStringLiteral("url is invalid: vmess missing address or id");
        QTest::newRow("vmess with a null address")
            << QStringLiteral("vmess://") + base64(QStringLiteral("{\"add\":null,\"id\":\"x\"}"))
            << QStringLiteral("url is invalid: vmess missing address or id");
    }
    void rejectedLinks() {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QCOMPARE(errorOf(link), message);
        QCOMPARE(errorOf(link, ShareLinkDetail::identity), message);
    }

    void shadowsocksBase64AndPlainUserInfoAgree() {
        const QString plain = QStringLiteral("aes-128-gcm:p@ss:w0rd");
        const auto fromPlain =
            parseShareLink(QStringLiteral("ss://aes-128-gcm:p%40ss%3Aw0rd@ss.example.com:8388"));
        for (bool urlSafe : {false, true}) {
            const auto fromBase64 = parseShareLink(QStringLiteral("ss://") + base64(plain, urlSafe) +
                                                   QStringLiteral("@ss.example.com:8388"));
            QCOMPARE(QString::fromStdString(proxyOutbound(*fromBase64).dump()),
                     QString::fromStdString(proxyOutbound(*fromPlain).dump()));
        }
        const auto& node = static_cast<const ShadowsocksNodeConfig&>(*fromPlain);
        QCOMPARE(node.method, QStringLiteral("aes-128-gcm"));
        QCOMPARE(node.password, QStringLiteral("p@ss:w0rd"));
    }

    void displayNameAndPort_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("port");
        QTest::newRow("plus and escape")
            << QStringLiteral("trojan://pw@h.example.com#My+Node%20A") << QStringLiteral("My Node A") << 443;
        QTest::newRow("escaped plus stays")
            << QStringLiteral("trojan://pw@h.example.com:8443#A%2BB") << QStringLiteral("A+B") << 8443;
        QTest::newRow("raw UTF-8 and emoji")
            << QStringLiteral("trojan://pw@h.example.com:1#🇻🇳 Hà Nội") << QStringLiteral("🇻🇳 Hà Nội") << 1;
        QTest::newRow("stray percent kept")
            << QStringLiteral("trojan://pw@h.example.com#100%+off") << QStringLiteral("100% off") << 443;
        QTest::newRow("malformed UTF-8 escape")
            << QStringLiteral("trojan://pw@h.example.com#a%FFb") << QStringLiteral("a\uFFFDb") << 443;
        QTest::newRow("empty port") << QStringLiteral("trojan://pw@h.example.com:#x") << QStringLiteral("x")
                                    << 443;
        QTest::newRow("no fragment") << QStringLiteral("trojan://pw@h.example.com:0") << QString() << 0;
        QTest::newRow("at sign in the password")
            << QStringLiteral("trojan://p@ss@h.example.com:2#n") << QStringLiteral("n") << 2;
    }
    void displayNameAndPort() {
        QFETCH(QString, link);
        QFETCH(QString, name);
        QFETCH(int, port);
        const auto node = parseShareLink(link);
        QCOMPARE(node->displayName(), name);
        QCOMPARE(node->port(), port);
        QCOMPARE(node->host(), QStringLiteral("h.example.com"));
        QCOMPARE(node->link(), link);
    }

    void insecureFlag_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("insecure");
        QTest::newRow("1") << QStringLiteral("vless://id@h?insecure=1") << true;
        QTest::newRow("TrUe") << QStringLiteral("vless://id@h?insecure=TrUe") << true;
        QTest::newRow("yes") << QStringLiteral("vless://id@h?insecure=yes") << false;
        QTest::newRow("0") << QStringLiteral("vless://id@h?insecure=0") << false;
        QTest::newRow("absent") << QStringLiteral("vless://id@h") << false;
        QTest::newRow("vmess has no query")
            << QStringLiteral("vmess://") +
                   base64(QStringLiteral("{\"add\":\"h\",\"id\":\"i\",\"insecure\":\"1\"}"))
            << false;
    }
    void insecureFlag() {
        QFETCH(QString, link);
        QFETCH(bool, insecure);
        QCOMPARE(readInsecureFlag(*parseShareLink(link)), insecure);
    }

    void textHelpers() {
        QCOMPARE(base64UrlDecodeText(QStringLiteral("SGk_Pz4-")), QStringLiteral("Hi?\?>>"));
        QCOMPARE(base64UrlDecodeText(QStringLiteral("w6k")), QStringLiteral("é"));
        QVERIFY_THROWS_EXCEPTION(InvalidShareLink, base64UrlDecodeText(QStringLiteral("@@@@")));
        QVERIFY_THROWS_EXCEPTION(InvalidShareLink, base64UrlDecodeText(QStringLiteral("/w"))); // not UTF-8

        const Json object =
            Json::parse(R"({"list":["a",1,true,null],"num":2.5,"empty":"","nul":null,"l0":[]})");
        QCOMPARE(joinListOrText(&object["list"]), QStringLiteral("a,1,true,null"));
        QCOMPARE(joinListOrText(&object["num"]), QStringLiteral("2.5"));
        QCOMPARE(joinListOrText(&object["empty"], QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(joinListOrText(&object["nul"], QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(joinListOrText(&object["l0"], QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(joinListOrText(nullptr, QStringLiteral("d")), QStringLiteral("d"));

        QCOMPARE(parseDecimalInt(QStringLiteral(" -12 ")), std::optional<int>(-12));
        QCOMPARE(parseDecimalInt(QStringLiteral("2147483648")), std::nullopt);
        QCOMPARE(parseDecimalInt(QStringLiteral("0x10")), std::nullopt);
        QCOMPARE(parseDecimalInt(QStringLiteral("-")), std::nullopt);
    }

    void nodeStartsWithItsFixedSections() {
        const auto node = parseShareLink(QStringLiteral("socks://h.example.com"));
        QCOMPARE(QString::fromStdString(node->streamSettings.dump()),
                 QStringLiteral(
                     R"({"network":"tcp","security":null,"tcpSettings":null,"kcpSettings":null,)"
                     R"("wsSettings":null,"httpSettings":null,"tlsSettings":null,"quicSettings":null,)"
                     R"("realitySettings":null,"grpcSettings":null,"httpupgradeSettings":null,)"
                     R"("splithttpSettings":null,"xhttpSettings":null,"dsSettings":null,"sockopt":null})"));
        QCOMPARE(QString::fromStdString(node->socksInbound.dump()),
                 QStringLiteral(
                     R"({"tag":"in_proxy","port":10809,"protocol":"socks","listen":"127.0.0.1",)"
                     R"("settings":{"auth":"noauth","udp":true,"userLevel":8,"address":null,"port":null,)"
                     R"("network":null},"sniffing":{"destOverride":[],"enabled":false,"routeOnly":false},)"
                     R"("streamSettings":null,"allocate":null})"));
        QCOMPARE(QString::fromStdString(node->httpInbound.dump()),
                 QStringLiteral(R"({"tag":"in_http","port":10808,"protocol":"http","listen":"127.0.0.1",)"
                                R"("settings":{"timeout":360}})"));
        const QString fixedSettings = QStringLiteral(
            R"("vnext":null,"servers":null,"response":null,"network":null,"address":null,"port":null,)"
            R"("domainStrategy":%1,"redirect":null,"userLevel":null,"inboundTag":null,"secretKey":null,"peers":null)");
        QCOMPARE(QString::fromStdString(node->directOutbound.dump()),
                 QStringLiteral(R"({"tag":"direct","protocol":"freedom","settings":{)") +
                     fixedSettings.arg(QStringLiteral("\"UseIp\"")) +
                     QStringLiteral(
                         R"(},"streamSettings":null,"proxySettings":null,"sendThrough":null,"mux":null})"));
        QCOMPARE(QString::fromStdString(node->blackholeOutbound.dump()),
                 QStringLiteral(R"({"tag":"blackhole","protocol":"blackhole","settings":{)") +
                     fixedSettings.arg(QStringLiteral("null")) +
                     QStringLiteral(
                         R"(},"streamSettings":null,"proxySettings":null,"sendThrough":null,"mux":null})"));
        QCOMPARE(QString::fromStdString(node->log.dump()),
                 QStringLiteral(R"({"access":"","error":"","loglevel":"error","dnsLog":false})"));
        QCOMPARE(QString::fromStdString(node->dns.dump()),
                 QStringLiteral(R"({"servers":["8.8.8.8","8.8.4.4"]})"));
        QCOMPARE(
            QString::fromStdString(node->routing.dump()),
            QStringLiteral(R"({"domainStrategy":"UseIp","domainMatcher":null,"rules":[],"balancers":[]})"));
    }

    void queryParameters() {
        const auto url = parseShareLinkUrl(
            QStringLiteral("vless://u%40x@H.Example.com:1?a=1&flag&=skip&&a=2&b=x%3Dy+z#f"));
        QVERIFY(url);
        QCOMPARE(url->userInfo, std::optional<QString>(QStringLiteral("u%40x")));
        QCOMPARE(url->host, QStringLiteral("h.example.com"));
        QCOMPARE(url->queryParameter(QStringLiteral("a")), std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(url->queryParameter(QStringLiteral("flag")), std::optional<QString>(QString()));
        QCOMPARE(url->queryParameter(QStringLiteral("b")), std::optional<QString>(QStringLiteral("x=y z")));
        QCOMPARE(url->queryParameters.size(), 3);
        QCOMPARE(url->fragment, std::optional<QString>(QStringLiteral("f")));
    }
};

QTEST_GUILESS_MAIN(ShareLinkTest)
#include "tst_share_links.moc"
