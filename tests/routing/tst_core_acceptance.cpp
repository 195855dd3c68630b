// The documents on a real proxy core: Debian's v2ray program checks each with
// `v2ray -test`, and the core library beside the executable (when built) starts
// and stops each. The v2ray core lacks some features of the core family the
// documents are written for; those documents are expected to be refused.

#include "ConnectionConfig.h"
#include "NodeConfigDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using Json = nlohmann::ordered_json;

namespace {

const char kUuid[] = "a3482e88-686a-4a58-8126-99c9df64b7bf";

QString vmessLink(const QString& json) {
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toUtf8().toBase64());
}

QString vmess(const char* net, const char* extra) {
    return vmessLink(
        QStringLiteral(
            R"({"v":"2","ps":"n","add":"vm.example.com","port":"443","id":"%1","aid":"0","net":"%2"%3})")
            .arg(QLatin1String(kUuid), QLatin1String(net), QLatin1String(extra)));
}

// Share links of every protocol and transport the v2ray core speaks.
QList<QPair<QString, QString>> runnableLinks() {
    const QString id = QLatin1String(kUuid);
    return {
        {"vmess tcp", vmess("tcp", R"(,"type":"none")")},
        {"vmess tcp http header", vmess("tcp", R"(,"type":"http","host":"a.example,b.example","path":"/x")")},
        {"vmess ws tls",
         vmess("ws", R"(,"host":"cdn.example.com","path":"/ws","tls":"tls","sni":"cdn.example.com")")},
        {"vmess h2 tls", vmess("h2", R"(,"host":"h2.example.com","path":"/h2","tls":"tls","alpn":"h2")")},
        {"vless tcp tls",
         "vless://" + id + "@vl.example.com:443?security=tls&sni=vl.example.com&fp=firefox#V"},
        {"vless ws", "vless://" + id + "@vl.example.com:80?type=ws&path=%2Fws&host=vl.example.com"},
        {"vless h2 tls",
         "vless://" + id + "@vl.example.com:443?type=h2&security=tls&host=vl.example.com&path=%2Fh"},
        {"trojan tcp tls", "trojan://pw@tr.example.com:443?sni=tr.example.com&alpn=h2,http/1.1"},
        {"trojan ws tls", "trojan://pw@tr.example.com:443?type=ws&path=%2Ftr&host=tr.example.com"},
        {"shadowsocks aes-256-gcm", "ss://YWVzLTI1Ni1nY206c3NQYXNzMjAyNg@198.51.100.7:8388#SS"},
        {"shadowsocks aes-128-gcm", "ss://aes-128-gcm:pw@198.51.100.8:8388"},
        {"shadowsocks chacha20", "ss://chacha20-ietf-poly1305:pw@198.51.100.9:8388"},
        {"socks with user", "socks://alice:s3cret@192.0.2.5:1080"},
        {"socks", "socks://192.0.2.6:1080"},
        {"http with user", "http://bob:pw@192.0.2.7:3128"},
    };
}

RoutingRuleSet userRules() {
    RoutingRuleSet set;
    set.direct = {{RoutingMatcherType::geoIp, "private"},
                  {RoutingMatcherType::geoSite, "cn"},
                  {RoutingMatcherType::full, "intranet.example"}};
    set.proxy = {{RoutingMatcherType::keyword, "video"}, {RoutingMatcherType::geoIp, "us"}};
    set.block = {{RoutingMatcherType::geoSite, "category-ads-all"},
                 {RoutingMatcherType::domain, "ads.example"}};
    set.domainStrategy = QStringLiteral("IPIfNonMatch");
    return set;
}

RoutingRuleSet geoIpRules() {
    RoutingRuleSet set;
    set.direct = {{RoutingMatcherType::geoIp, "private"}};
    set.proxy = {{RoutingMatcherType::geoIp, "us"}};
    return set;
}

ConnectionConfigContext context() {
    return {dnsSectionForPreset(0), QStringLiteral("https://connectivity.example/generate_204")};
}

QString connection(LoadBalancingStrategy strategy, bool balanced, bool optimize, const RoutingRuleSet& set,
                   const QStringList& links) {
    return buildConnectionConfigNow(strategy, balanced, optimize, set, {}, links, context()).configJson;
}

QStringList threeLinks() {
    const auto links = runnableLinks();
    return {links[2].second, links[7].second, links[9].second};
}

QString shareDir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share");
}

int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The local inbounds moved to free ports, so a started core binds nothing in use.
QString withFreePorts(const QString& document) {
    Json doc = Json::parse(document.toStdString());
    for (Json& inbound : doc["inbounds"])
        inbound["port"] = freePort();
    return QString::fromStdString(doc.dump());
}

struct CoreLibrary {
    using StartFn = char* (*)(const char*);
    using StopFn = char* (*)();
    using InitFn = void (*)(const char*, const char*);
    StartFn start = nullptr;
    StopFn stop = nullptr;

    static QString take(char* text) {
        const QString result = QString::fromUtf8(text ? text : "");
        free(text);
        return result;
    }
};

} // namespace

class CoreAcceptanceTest : public QObject {
    Q_OBJECT

    QString m_v2ray;
    QTemporaryDir m_dir;
    int m_files = 0;
    std::optional<CoreLibrary> m_core;

    // `v2ray -test`: empty when accepted, else the core's last line.
    QString v2rayTest(const QString& document) {
        const QString path = m_dir.filePath(QStringLiteral("doc-%1.json").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0)
            return QStringLiteral("cannot write %1").arg(path);
        file.close();
        // Under a loaded machine v2ray now and then ends after its first line without a
        // verdict; only a run that gives one (OK or an error) counts.
        QString output;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("V2RAY_LOCATION_ASSET"), shareDir());
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(m_v2ray, {QStringLiteral("-test"), QStringLiteral("-config"), path});
            if (!process.waitForFinished(30000)) {
                process.kill();
                process.waitForFinished();
                return QStringLiteral("v2ray did not finish");
            }
            output = QString::fromUtf8(process.readAll()).trimmed();
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                output.endsWith(QLatin1String("Configuration OK.")))
                return {};
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() != 0 &&
                output.contains(QLatin1String("failed"), Qt::CaseInsensitive))
                break;
        }
        return output.section(QLatin1Char('\n'), -1);
    }

    // The core library: empty when the document started, else the core's answer.
    QString startAndStop(const QString& document) {
        const QString error = CoreLibrary::take(m_core->start(withFreePorts(document).toUtf8().constData()));
        const QString stopError = CoreLibrary::take(m_core->stop());
        return error.isEmpty() ? stopError : error;
    }

    void requireV2ray() {
        if (m_v2ray.isEmpty())
            QSKIP("no v2ray program on PATH (Debian package v2ray): documents not checked on a real core");
    }
    void requireCoreLibrary() {
        if (!m_core)
            QSKIP("lib/libcore.so is not built beside the tests: core library checks skipped");
    }

    static void nodeDocuments() {
        QTest::addColumn<QString>("document");
        for (const auto& [name, link] : runnableLinks())
            QTest::newRow(qPrintable(name)) << buildNodeConfig(link, dnsSectionForPreset(0));
    }

    static void connectionDocuments(bool withDomainRules) {
        QTest::addColumn<QString>("document");
        const RoutingRuleSet set = withDomainRules ? userRules() : geoIpRules();
        const bool optimize = withDomainRules;
        QTest::newRow("balanced leastPing")
            << connection(LoadBalancingStrategy::leastPing, true, optimize, set, threeLinks());
        QTest::newRow("balanced leastLoad")
            << connection(LoadBalancingStrategy::leastLoad, true, optimize, set, threeLinks());
        QTest::newRow("balanced roundRobin")
            << connection(LoadBalancingStrategy::roundRobin, true, optimize, set, threeLinks());
        QTest::newRow("single") << connection(LoadBalancingStrategy::leastPing, false, optimize, set,
                                              {threeLinks().first()});
    }

private Q_SLOTS:
    void initTestCase() {
        m_v2ray = QStandardPaths::findExecutable(QStringLiteral("v2ray"));
        const QString libraryPath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/lib/libcore.so");
        if (QFile::exists(libraryPath)) {
            auto* library = new QLibrary(libraryPath, this); // a Go runtime is never unloaded
            CoreLibrary core;
            core.start = reinterpret_cast<CoreLibrary::StartFn>(library->resolve("StartCore"));
            core.stop = reinterpret_cast<CoreLibrary::StopFn>(library->resolve("StopCore"));
            auto init = reinterpret_cast<CoreLibrary::InitFn>(library->resolve("InitEnv"));
            QVERIFY2(core.start && core.stop && init, qPrintable(library->errorString()));
            init(QCoreApplication::applicationDirPath().toUtf8().constData(), "");
            m_core = core;
        }
        if (!QFile::exists(shareDir() + QStringLiteral("/geoip.dat")))
            qWarning("no routing data files in %s: rules naming geoip or geosite lists will fail",
                     qPrintable(shareDir()));
    }

    void v2rayAcceptsNodeDocuments_data() { nodeDocuments(); }
    void v2rayAcceptsNodeDocuments() {
        requireV2ray();
        QFETCH(QString, document);
        QCOMPARE(v2rayTest(document), QString());
    }

    void v2rayAcceptsConnectionDocuments_data() { connectionDocuments(false); }
    void v2rayAcceptsConnectionDocuments() {
        requireV2ray();
        QFETCH(QString, document);
        QCOMPARE(v2rayTest(document), QString());
    }

    // What the v2ray core cannot run, and says so.
    void v2rayRefusesWhatItLacks_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("reason");
        const auto doc = [](const char* link) {
            return buildNodeConfig(QString::fromUtf8(link), dnsSectionForPreset(0));
        };
        QTest::newRow("grpc transport") << doc("trojan://pw@tr.example.com:443?type=grpc&serviceName=tunnel")
                                        << "unknown transport protocol: grpc";
        QTest::newRow("wireguard") << doc("wireguard://c2s%3D@162.159.192.1:2408?publickey=cGs%3D")
                                   << "unknown config id: wireguard";
        QTest::newRow("hysteria2") << doc("hysteria2://auth@hy.example.com:8443?obfs=salamander")
                                   << "unknown transport protocol: hysteria";
        QTest::newRow("quic sniffing of domain rules")
            << connection(LoadBalancingStrategy::leastPing, true, true, userRules(), threeLinks())
            << "unknown protocol: quic";
    }
    void v2rayRefusesWhatItLacks() {
        requireV2ray();
        QFETCH(QString, document);
        QFETCH(QString, reason);
        const QString answer = v2rayTest(document);
        QVERIFY2(answer.contains(reason), qPrintable(answer));
    }

    void coreLibraryStartsNodeDocuments_data() { nodeDocuments(); }
    void coreLibraryStartsNodeDocuments() {
        requireCoreLibrary();
        QFETCH(QString, document);
        QCOMPARE(startAndStop(document), QString());
    }

    void coreLibraryStartsConnectionDocuments_data() { connectionDocuments(true); }
    void coreLibraryStartsConnectionDocuments() {
        requireCoreLibrary();
        QFETCH(QString, document);
        QCOMPARE(startAndStop(document), QString());
    }

    // The library refuses outbounds it cannot run rather than weaken them.
    void coreLibraryRefusesWhatItLacks_data() {
        QTest::addColumn<QString>("link");
        const QString id = QLatin1String(kUuid);
        QTest::newRow("reality")
            << "vless://" + id +
                   "@203.0.113.10:443?security=reality&pbk=SbVKOEMjK0sIlbwg4akyBg5mL5KZwwB-ed4eEE7YnRc";
        QTest::newRow("vless flow") << "vless://" + id +
                                           "@vl.example.com:443?security=tls&flow=xtls-rprx-vision";
        QTest::newRow("grpc") << QStringLiteral(
            "trojan://pw@tr.example.com:443?type=grpc&serviceName=tunnel");
        QTest::newRow("wireguard") << QStringLiteral(
            "wireguard://c2s%3D@162.159.192.1:2408?publickey=cGs%3D");
        QTest::newRow("hysteria2") << QStringLiteral("hysteria2://auth@hy.example.com:8443");
    }
    void coreLibraryRefusesWhatItLacks() {
        requireCoreLibrary();
        QFETCH(QString, link);
        const QString answer = startAndStop(buildNodeConfig(link, dnsSectionForPreset(0)));
        QVERIFY(!answer.isEmpty());
        qInfo("refused: %s", qPrintable(answer));
    }
};

QTEST_GUILESS_MAIN(CoreAcceptanceTest)
#include "tst_core_acceptance.moc"
