// The real tunnel helper and forwarder, launched through a fake pkexec into a client network
// namespace whose proxy core (SOCKS inbound, vmess outbound) talks to a server namespace. Traffic
// goes only to the hosts of those two namespaces. Needs root; skips without it.

#include "TunnelHelper.h"
#include "support/FakeTools.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace quolva;
using namespace std::chrono_literals;

namespace {

template <typename T> T runTask(QCoro::Task<T>&& task) {
    return test::waitForTask(std::move(task), 60000);
}

void runVoid(QCoro::Task<void>&& task) {
    test::waitForTask(std::move(task), 30000);
}

struct Output {
    int code = -1;
    QString out;
    QString err;
};

bool installed(const QString& tool) {
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// While it lives, the helper runs on a system without these programs, or where they only fail
// (through the fake pkexec).
struct MissingTools {
    MissingTools(const QString& without, const QString& failing = {}) {
        qputenv("QUOLVA_FAKE_PKEXEC_WITHOUT", without.toUtf8());
        qputenv("QUOLVA_FAKE_PKEXEC_FAILING", failing.toUtf8());
    }
    ~MissingTools() {
        qunsetenv("QUOLVA_FAKE_PKEXEC_WITHOUT");
        qunsetenv("QUOLVA_FAKE_PKEXEC_FAILING");
    }
};

Output run(const QString& program, const QStringList& args, int timeoutMs = 15000) {
    QProcess p;
    p.start(program, args);
    Output o;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        o.err = QStringLiteral("timed out");
        return o;
    }
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    o.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return o;
}

} // namespace

class TunnelNetnsTest : public QObject {
    Q_OBJECT

    QString m_id;
    QString m_client;
    QString m_lab;
    QTemporaryDir m_dir;
    bool m_up = false;

    Output inClient(const QStringList& command, int timeoutMs = 15000) {
        return run(QStringLiteral("ip"), QStringList{"netns", "exec", m_client} + command, timeoutMs);
    }
    // The routes, and the address translations of the output hook (the helper adds one).
    QString routes() {
        return inClient({"ip", "-4", "route", "show", "table", "all"}).out + "\n" +
               inClient({"ip", "-6", "route", "show", "table", "all"}).out + "\n" + translations();
    }
    // In iptables' nat table, and the helper's own table in nftables (where iptables cannot).
    QString translations() {
        return inClient({"iptables", "-t", "nat", "-S", "OUTPUT"}).out + "\n" + nftTable();
    }
    QString nftTable(const QString& family = QStringLiteral("ip"),
                     const QString& name = QStringLiteral("quolva")) {
        return inClient({"nft", "list", "table", family, name}).out;
    }
    static constexpr auto kIptablesRedirect =
        "-A OUTPUT -o quolva0 -p tcp -j DNAT --to-destination 198.18.0.2:7301";
    static constexpr auto kNftRedirect = "oifname \"quolva0\" meta l4proto tcp dnat to 198.18.0.2:7301";
    // The helper's output-hook translation in iptables, added ("-A") or removed ("-D").
    bool changeIptablesRedirect(const QString& action) {
        QStringList rule = QString::fromLatin1(kIptablesRedirect).split(u' ');
        rule.first() = action;
        return inClient(QStringList{"iptables", "-t", "nat"} + rule).code == 0;
    }
    // Removes the helper's output-hook translation, so that TCP takes the TUN device.
    bool removeRedirect() { return changeIptablesRedirect(QStringLiteral("-D")); }
    // Bytes the kernel has taken from the forwarder through the TUN device.
    qint64 deviceBytesIn() {
        return inClient({"cat", "/sys/class/net/quolva0/statistics/rx_bytes"}).out.toLongLong();
    }
    QString peerOverHttp() { return inClient({"curl", "-s", "-m", "5", "http://198.51.100.10:8080/"}).out; }
    QString peerOverDns() {
        return inClient({"dig", "+short", "+time=2", "+tries=2", "@198.51.100.10", "probe.test", "A"}).out;
    }
    // A name looked up through the system's resolvers (the LAN's, from resolv.conf), which answer
    // with the address the query came from.
    QString systemLookup() {
        return inClient({"getent", "ahostsv4", "probe.test"}).out.section(QLatin1Char(' '), 0, 0);
    }
    QString scriptPath() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
    }
    QStringList helperArguments(const QString& script, const QString& mode = QStringLiteral("bypass")) const {
        return {script,  "up", QString::number(QCoreApplication::applicationPid()),
                "10809", mode, "198.51.100.1"};
    }
    QStringList helperCommand(const QString& script, const QString& mode = QStringLiteral("bypass")) const {
        return QStringList{"netns", "exec", m_client} + helperArguments(script, mode);
    }
    // Starts the helper straight (no launcher; the fake pkexec puts it into the client namespace)
    // and returns its first line.
    QString startHelper(QProcess& p, const QString& mode = QStringLiteral("bypass")) {
        p.start(test::fakeToolsFolder() + QStringLiteral("/pkexec"), helperArguments(scriptPath(), mode));
        QUOLVA_WAIT_FOR(p.canReadLine() || p.state() == QProcess::NotRunning, 15000);
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    // The pids of the client namespace's processes with this name (as /proc shows it, 15 chars).
    QStringList pidsNamed(const QString& comm) {
        QStringList out;
        for (const QString& pid : run(QStringLiteral("ip"), {"netns", "pids", m_client}).out.split('\n')) {
            QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
            if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).trimmed() == comm)
                out << pid;
        }
        return out;
    }
    QString lockFile() {
        return QStringLiteral("/run/quolva-tun.%1.lock")
            .arg(inClient({"stat", "-L", "-c", "%i", "/proc/self/ns/net"}).out);
    }
    bool tunnelGone() { return inClient({"ip", "link", "show", "quolva0"}).code != 0; }

    static QString difference(const QString& before, const QString& after) {
        const QStringList b = before.split(QLatin1Char('\n')), a = after.split(QLatin1Char('\n'));
        QStringList out;
        for (const QString& line : b)
            if (!a.contains(line))
                out << "- " + line;
        for (const QString& line : a)
            if (!b.contains(line))
                out << "+ " + line;
        return out.isEmpty() ? QStringLiteral("same lines, other order") : out.join(QLatin1Char('\n'));
    }

    TunnelHelper::Seams seams() {
        TunnelHelper::Seams s;
        const QString tools = test::fakeToolsFolder();
        s.findPrivilegeTool = [tools](const QString& name) -> std::optional<QString> {
            return tools + QLatin1Char('/') + name;
        };
        s.scriptPath = scriptPath();
        // The real ownership check where this checkout allows it; a clone in a folder that others
        // may write would fail it for reasons of its own.
        if (TunnelHelper::checkRootOwnership(s.scriptPath)) {
            qWarning("the build folder is not root-only; the ownership check is left out here");
            s.checkOwnership = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        }
        s.readyTimeout = 30s;
        return s;
    }

private Q_SLOTS:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("network namespaces need root; run as root (CI does)");
        for (const char* tool : {"ip", "v2ray", "python3", "curl", "dig", "ss"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        if (!QFileInfo::exists(QStringLiteral("/dev/net/tun")))
            QSKIP("the kernel has no TUN device (/dev/net/tun)");
        QVERIFY(m_dir.isValid());
        m_id = QString::number(QCoreApplication::applicationPid());
        m_client = QStringLiteral("qtc-") + m_id;
        m_lab = qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/engine/tunnel/lab.sh");
        QVERIFY2(QFileInfo(scriptPath()).isExecutable(), qPrintable(scriptPath()));
        run(m_lab, {"sweep"}, 30000); // what runs that crashed left behind
        const Output up = run(m_lab, {"up", m_id, m_dir.path(), "10809"}, 30000);
        if (up.code != 0)
            QSKIP(qPrintable(QStringLiteral("cannot create the test namespaces: ") + up.err));
        m_up = true;
        qputenv("QUOLVA_FAKE_PKEXEC_NETNS", m_client.toUtf8());
        qputenv("QUOLVA_TUN_PUBLIC_DNS", "203.0.113.53");
        // Without the tunnel the hosts see the client itself.
        QCOMPARE(peerOverHttp(), QStringLiteral("192.0.2.1"));
        QCOMPARE(peerOverDns(), QStringLiteral("192.0.2.1"));
    }

    void cleanupTestCase() {
        if (m_up)
            run(m_lab, {"down", m_id}, 30000);
        qunsetenv("QUOLVA_FAKE_PKEXEC_NETNS");
        qunsetenv("QUOLVA_TUN_PUBLIC_DNS");
    }

    // Local programs' TCP goes to the forwarder by the output hook's translation where the helper
    // could add it (in iptables where it is there and takes it, else in nftables), and through the
    // TUN device where it could not: all carry the same.
    void tunnelCarriesTcpAndUdp_data() {
        QTest::addColumn<QString>("without"); // programs the system lacks
        QTest::addColumn<QString>("failing"); // programs there that only fail
        QTest::addColumn<QString>("translatedBy");
        QTest::newRow("redirected by iptables") << ""
                                                << ""
                                                << "iptables";
        QTest::newRow("no iptables: by nftables") << "iptables"
                                                  << ""
                                                  << "nft";
        QTest::newRow("iptables fails: by nftables") << ""
                                                     << "iptables"
                                                     << "nft";
        QTest::newRow("neither: through the device") << "iptables nft"
                                                     << ""
                                                     << "";
        // As where the helper could not add it.
        QTest::newRow("translation removed: through the device") << ""
                                                                 << ""
                                                                 << "removed";
    }
    void tunnelCarriesTcpAndUdp() {
        QFETCH(QString, without);
        QFETCH(QString, failing);
        QFETCH(QString, translatedBy);
        const bool redirected =
            translatedBy == QLatin1String("iptables") || translatedBy == QLatin1String("nft");
        const QString needed =
            translatedBy == QLatin1String("removed") ? QStringLiteral("iptables") : translatedBy;
        if (!needed.isEmpty() && !installed(needed))
            QSKIP(qPrintable(needed + QStringLiteral(" is not installed")));
        const QString before = routes();
        const MissingTools missing(without, failing);
        TunnelHelper helper;
        helper.setSeams(seams());
        int exits = 0;
        QVERIFY2(runTask(helper.startTunnelHelper(true, [&] { ++exits; }, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        // The translation stands in one place only.
        const QString translated = translations();
        QCOMPARE(translated.contains(QLatin1String(kIptablesRedirect)),
                 translatedBy == QLatin1String("iptables") || translatedBy == QLatin1String("removed"));
        QCOMPARE(translated.contains(QLatin1String(kNftRedirect)), translatedBy == QLatin1String("nft"));
        if (translatedBy == QLatin1String("removed"))
            QVERIFY(removeRedirect());
        const QString up = inClient({"ip", "-4", "route", "show"}).out;
        QVERIFY2(up.contains(QLatin1String("0.0.0.0/1 dev quolva0")), qPrintable(up));
        QVERIFY2(up.contains(QLatin1String("128.0.0.0/1 dev quolva0")), qPrintable(up));
        QVERIFY2(up.contains(QLatin1String("198.51.100.1 via 192.0.2.2")), qPrintable(up));
        QVERIFY2(!up.contains(QLatin1String("203.0.113.53")), qPrintable(up)); // "tunnel": no DNS bypass
        const QString up6 = inClient({"ip", "-6", "route", "show"}).out;
        QVERIFY2(up6.contains(QLatin1String("unreachable ::/1")), qPrintable(up6));

        // The hosts now see the proxy server's side, not the client.
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        QCOMPARE(peerOverDns(), QStringLiteral("198.51.100.10"));
        // Several flows at once.
        const Output many =
            inClient({"sh", "-c",
                      "for i in 1 2 3 4 5 6 7 8; do curl -s -m 10 http://198.51.100.10:8080/ & "
                      "done; wait"});
        QCOMPARE(many.out.split(QLatin1Char('\n')).count(QStringLiteral("198.51.100.10")), 8);
        // A new connection from the port of one that the far side closed first (the forwarder's
        // side still keeps the old one in TIME_WAIT) opens at once.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(inClient({"curl", "-s", "-m", "5", "--local-port", "45123",
                               "http://198.51.100.10:8080/close"})
                         .out,
                     QStringLiteral("198.51.100.10"));
        // Bulk both ways arrives whole: 4 MiB down and up, checked by SHA-256.
        const qint64 deviceBefore = deviceBytesIn();
        const Output down = inClient({"sh", "-c",
                                      "curl -s -m 20 -D - -o \"$0\" http://198.51.100.10:8080/blob "
                                      "| tr -d '\\r' | sed -n 's/^X-Sha256: //Ip'; sha256sum \"$0\"",
                                      m_dir.filePath(QStringLiteral("blob"))},
                                     30000);
        const QStringList sums = down.out.split(QLatin1Char('\n'));
        QVERIFY2(sums.size() == 2 && sums[0].size() == 64 && sums[1].startsWith(sums[0]),
                 qPrintable(down.out));
        QByteArray upload(4 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < upload.size(); ++i)
            upload[i] = char((i * 2654435761u) >> 13);
        QFile file(m_dir.filePath(QStringLiteral("upload")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(upload) == upload.size());
        file.close();
        const Output sent = inClient({"curl", "-s", "-m", "20", "--data-binary", "@" + file.fileName(),
                                      "http://198.51.100.10:8080/sha256"},
                                     30000);
        QCOMPARE(sent.out,
                 QString::fromLatin1(QCryptographicHash::hash(upload, QCryptographicHash::Sha256).toHex()));
        // The redirected bytes bypass the device; the others cross it once each way.
        const qint64 deviceBytes = deviceBytesIn() - deviceBefore;
        if (redirected)
            QVERIFY2(deviceBytes < (1 << 20), qPrintable(QString::number(deviceBytes)));
        else
            QVERIFY2(deviceBytes > (8 << 20), qPrintable(QString::number(deviceBytes)));

        const QString lock = lockFile();
        QVERIFY2(QFileInfo::exists(lock), qPrintable(lock));
        runVoid(helper.stopTunnelHelper());
        QCOMPARE(exits, 0);
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);
        QCOMPARE(routes(), before);
        QCOMPARE(peerOverHttp(), QStringLiteral("192.0.2.1"));
        QUOLVA_WAIT_FOR(!QFileInfo::exists(lock), 5000); // the lock file goes with the helper
    }

    // The LAN's resolvers (resolv.conf names fd00:51::2 and 192.0.2.2, on the link) are asked
    // through the tunnel in both modes: nothing goes to port 53 on the physical link, and the
    // resolver sees the query come from the proxy's side.
    void systemResolversAskedThroughTunnel_data() {
        QTest::addColumn<bool>("dnsThroughProxy");
        QTest::newRow("tunnel") << true;
        QTest::newRow("bypass") << false;
    }
    void systemResolversAskedThroughTunnel() {
        QFETCH(bool, dnsThroughProxy);
        if (QStandardPaths::findExecutable(QStringLiteral("tcpdump")).isEmpty())
            QSKIP("tcpdump is not installed");
        QCOMPARE(systemLookup(), QStringLiteral("192.0.2.1")); // without the tunnel: from the client
        TunnelHelper helper;
        helper.setSeams(seams());
        QVERIFY2(runTask(helper.startTunnelHelper(dnsThroughProxy, {}, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        const QString capture = m_dir.filePath(QStringLiteral("dns.pcap"));
        QProcess tcpdump;
        tcpdump.start(QStringLiteral("ip"), {"netns", "exec", m_client, "tcpdump", "-i", "qc" + m_id, "-nn",
                                             "-U", "-w", capture, "port", "53"});
        QByteArray said;
        QUOLVA_WAIT_FOR((said += tcpdump.readAllStandardError()).contains("listening on") ||
                            tcpdump.state() == QProcess::NotRunning,
                        10000);
        QCOMPARE(tcpdump.state(), QProcess::Running);
        const QString answer = systemLookup();
        const Output dig = inClient({"dig", "+short", "+tries=1", "+time=2", "probe.test", "A"});
        tcpdump.terminate();
        QVERIFY(tcpdump.waitForFinished(5000));
        runVoid(helper.stopTunnelHelper());
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);

        QCOMPARE(answer, QStringLiteral("192.0.2.2")); // asked from the proxy server's side
        QVERIFY2(dig.out.endsWith(QLatin1String("192.0.2.2")), qPrintable(dig.out + dig.err));
        const Output seen = run(QStringLiteral("tcpdump"), {"-nn", "-r", capture});
        QCOMPARE(seen.code, 0);
        QVERIFY2(seen.out.isEmpty(), qPrintable(seen.out));
    }

    void bypassKeepsPublicDnsOutside() {
        const QString before = routes();
        TunnelHelper helper;
        helper.setSeams(seams());
        QVERIFY2(runTask(helper.startTunnelHelper(false, {}, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        // Only the route is checked: nothing is sent to that address.
        const QString up = inClient({"ip", "-4", "route", "show"}).out;
        QVERIFY2(up.contains(QLatin1String("203.0.113.53 via 192.0.2.2")), qPrintable(up));
        runVoid(helper.stopTunnelHelper());
        QUOLVA_WAIT_FOR(inClient({"ip", "link", "show", "quolva0"}).code != 0, 10000);
        const QString after = routes();
        QVERIFY2(after == before, qPrintable(difference(before, after)));
    }

    // The network goes away and comes back (a link down and up, the default route given again):
    // the routes that keep the server and the public DNS outside the tunnel come back with it, and
    // traffic goes through the tunnel again.
    void pinnedRoutesComeBackWithTheNetwork() {
        const QString link = QStringLiteral("qc") + m_id;
        TunnelHelper helper;
        helper.setSeams(seams());
        QVERIFY2(runTask(helper.startTunnelHelper(false, {}, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        const auto pinned = [this] {
            const QString now = inClient({"ip", "-4", "route", "show"}).out;
            return now.contains(QLatin1String("198.51.100.1 via 192.0.2.2")) &&
                   now.contains(QLatin1String("203.0.113.53 via 192.0.2.2"));
        };
        QVERIFY(pinned());
        QCOMPARE(inClient({"ip", "link", "set", link, "down"}).code, 0);
        QUOLVA_WAIT_FOR(!inClient({"ip", "-4", "route", "show"}).out.contains(QLatin1String("198.51.100.1")),
                        5000);
        QTest::qWait(1500); // the helper looks while there is no way out
        QCOMPARE(inClient({"ip", "link", "set", link, "up"}).code, 0);
        QCOMPARE(inClient({"ip", "route", "add", "default", "via", "192.0.2.2", "dev", link}).code, 0);
        QTRY_VERIFY2_WITH_TIMEOUT(pinned(), qPrintable(routes()), 5000);
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        runVoid(helper.stopTunnelHelper());
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);
    }

    // The helper follows the app: when the process it was given ends, it takes the tunnel down,
    // and the exit watch tells the engine.
    void helperFollowsApp() {
        const QString before = routes();
        QProcess app;
        app.start(QStringLiteral("sleep"), {QStringLiteral("3")});
        QVERIFY(app.waitForStarted());
        TunnelHelper helper;
        auto s = seams();
        s.appPid = app.processId();
        helper.setSeams(s);
        int exits = 0;
        QTest::ignoreMessage(QtDebugMsg, "[quolva-tun] exited unexpectedly (0)");
        QVERIFY(runTask(helper.startTunnelHelper(true, [&] { ++exits; }, 10809, {"198.51.100.1"})));
        QVERIFY(app.waitForFinished(10000));
        QUOLVA_WAIT_FOR(exits == 1, 10000);
        QVERIFY(!helper.isRunning());
        const QString after = routes();
        QVERIFY2(after == before, qPrintable(difference(before, after)));
    }

    // SIGTERM takes the tunnel down. SIGKILL of the helper and the forwarder together leaves
    // nothing either: the route tables are as before, traffic flows directly, the lock file is
    // gone, and the next helper starts at once.
    // Where iptables is missing, the translation's table in nftables goes the same ways, and the
    // start after such an end replaces what an earlier helper left; a table of another family
    // under the same name is left alone.
    void signalsLeaveNoRoute_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("without");
        QTest::newRow("tunnel") << "tunnel"
                                << "";
        QTest::newRow("bypass") << "bypass"
                                << "";
        QTest::newRow("tunnel, nftables only") << "tunnel"
                                               << "iptables";
    }
    void signalsLeaveNoRoute() {
        QFETCH(QString, mode);
        QFETCH(QString, without);
        const bool nft = installed(QStringLiteral("nft"));
        const bool iptables = installed(QStringLiteral("iptables")) && without.isEmpty();
        if (!without.isEmpty() && !nft)
            QSKIP("nft is not installed");
        if (nft)
            inClient({"nft", "add table inet quolva; add chain inet quolva output { type filter hook output "
                             "priority 0; }; add rule inet quolva output oifname \"quolva0\" accept"});
        const auto dropNeighbour = qScopeGuard([&] {
            if (nft)
                inClient({"nft", "delete table inet quolva"});
        });
        const QString neighbour = nftTable(QStringLiteral("inet"));
        QVERIFY(!nft || neighbour.contains(QLatin1String("oifname \"quolva0\" accept")));
        const MissingTools missing(without);
        // The routes and translations, and the other table.
        const auto state = [&] { return routes() + "\n" + nftTable(QStringLiteral("inet")); };
        const QString before = state();
        QProcess first;
        QCOMPARE(startHelper(first, mode), QStringLiteral("READY"));
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 143);
        QVERIFY2(state() == before, qPrintable(difference(before, state())));

        QProcess second;
        QCOMPARE(startHelper(second, mode), QStringLiteral("READY"));
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        const QStringList forwarders = pidsNamed(QStringLiteral("quolva-tun-forw"));
        QCOMPARE(forwarders.size(), 1);
        const QString lock = lockFile();
        ::kill(pid_t(second.processId()), SIGKILL);
        ::kill(pid_t(forwarders[0].toInt()), SIGKILL);
        QVERIFY(second.waitForFinished(10000));
        QUOLVA_WAIT_FOR(tunnelGone(), 5000);
        QUOLVA_WAIT_FOR(state() == before, 5000);
        QCOMPARE(peerOverHttp(), QStringLiteral("192.0.2.1"));
        QCOMPARE(systemLookup(), QStringLiteral("192.0.2.1"));
        QUOLVA_WAIT_FOR(!QFileInfo::exists(lock), 5000);

        // What a helper that was stopped before its watcher ran leaves: the translation once more,
        // with another port.
        if (iptables)
            changeIptablesRedirect(QStringLiteral("-A"));
        if (nft)
            inClient({"nft",
                      "add table ip quolva; add chain ip quolva output { type nat hook output priority "
                      "-100; }; add rule ip quolva output oifname \"quolva0\" meta l4proto tcp dnat to "
                      "198.18.0.2:9"});
        QProcess third;
        QCOMPARE(startHelper(third, mode), QStringLiteral("READY"));
        const QString translated = translations();
        QCOMPARE(translated.count(QLatin1String(kIptablesRedirect)), iptables ? 1 : 0);
        QCOMPARE(translated.count(QLatin1String(kNftRedirect)), nft && !iptables ? 1 : 0);
        QVERIFY2(!translated.contains(QLatin1String("198.18.0.2:9")), qPrintable(translated));
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        third.closeWriteChannel();
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);
        QVERIFY2(state() == before, qPrintable(difference(before, state())));
    }

    // Behind a firewall that drops new incoming connections, the tunnel still carries TCP: ufw's
    // default (iptables' INPUT chain), or a table of its own in nftables with a base chain of
    // policy drop at the input hook, which lets in the loopback device and established
    // connections (as firewalld's does). The redirected connections arrive through the loopback
    // device; those through quolva0 (where there is no translation) pass by the exception the
    // helper adds to iptables' INPUT chain, which is gone again after it stops, also when it and
    // the forwarder are killed outright. Where only nftables is there, the translation is in
    // nftables, and the connections still arrive through the loopback device.
    void defaultDenyFirewallLetsTunnelThrough_data() {
        QTest::addColumn<QString>("firewall");
        QTest::addColumn<QString>("without");
        QTest::newRow("iptables") << "iptables"
                                  << "";
        QTest::newRow("nftables table") << "nft"
                                        << "";
        QTest::newRow("nftables table, no iptables") << "nft"
                                                     << "iptables";
    }
    void defaultDenyFirewallLetsTunnelThrough() {
        QFETCH(QString, firewall);
        QFETCH(QString, without);
        for (const QString& tool : {QStringLiteral("iptables"), firewall})
            if (!installed(tool))
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        struct DenyIncoming {
            TunnelNetnsTest* t;
            bool nft;
            DenyIncoming(TunnelNetnsTest* test, bool nftables) : t(test), nft(nftables) {
                if (nft) {
                    t->inClient({"nft",
                                 "add table inet quolvatestfw; add chain inet quolvatestfw input "
                                 "{ type filter hook input priority 10; policy drop; }; add rule inet "
                                 "quolvatestfw input ct state established,related accept; add rule inet "
                                 "quolvatestfw input iifname lo accept"});
                    return;
                }
                t->inClient({"iptables", "-A", "INPUT", "-i", "lo", "-j", "ACCEPT"});
                t->inClient({"iptables", "-A", "INPUT", "-m", "conntrack", "--ctstate", "ESTABLISHED,RELATED",
                             "-j", "ACCEPT"});
                t->inClient({"iptables", "-P", "INPUT", "DROP"});
            }
            ~DenyIncoming() {
                if (nft) {
                    t->inClient({"nft", "delete table inet quolvatestfw"});
                    return;
                }
                t->inClient({"iptables", "-P", "INPUT", "ACCEPT"});
                t->inClient({"iptables", "-F", "INPUT"});
            }
        } deny(this, firewall == QLatin1String("nft"));
        const QString drop = deny.nft ? inClient({"nft", "list", "table", "inet", "quolvatestfw"}).out
                                      : inClient({"iptables", "-S", "INPUT"}).out;
        QVERIFY2(drop.contains(deny.nft ? QStringLiteral("policy drop") : QStringLiteral("-P INPUT DROP")),
                 qPrintable(drop));
        auto rules = [this] { return inClient({"iptables", "-S", "INPUT"}).out + "\n" + translations(); };
        const QString before = rules();
        const MissingTools missing(without);

        QProcess first;
        QCOMPARE(startHelper(first, QStringLiteral("tunnel")), QStringLiteral("READY"));
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        const QStringList forwarders = pidsNamed(QStringLiteral("quolva-tun-forw"));
        QCOMPARE(forwarders.size(), 1);
        ::kill(pid_t(first.processId()), SIGKILL);
        ::kill(pid_t(forwarders[0].toInt()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        QUOLVA_WAIT_FOR(rules() == before, 5000);

        QProcess second;
        QCOMPARE(startHelper(second, QStringLiteral("tunnel")), QStringLiteral("READY"));
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        QVERIFY(translations().contains(QLatin1String(without.isEmpty() ? kIptablesRedirect : kNftRedirect)));
        if (!deny.nft) {
            QVERIFY(removeRedirect());
            QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        }
        second.terminate();
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(rules(), before);
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);
    }

    // A local user without privileges floods the tunnel with 65,535 connects that never complete
    // (each socket closed at once): more flows than there are ports, none of which may keep its
    // alias, so new connections work at once after it, not minutes later.
    void connectFloodLeavesNewConnectionsWorking() {
        TunnelHelper helper;
        helper.setSeams(seams());
        QVERIFY2(runTask(helper.startTunnelHelper(true, {}, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        const QString flood = qEnvironmentVariable("QUOLVA_SOURCE_DIR") +
                              QStringLiteral("/tests/engine/tunnel/connect_flood.py");
        const Output o = inClient({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                   "/usr/bin/python3", flood, "syn", "198.51.100.10", "65535"},
                                  240000);
        QVERIFY2(o.code == 0, qPrintable(o.err));
        qInfo("%s", qPrintable(o.out));
        QElapsedTimer recovery;
        recovery.start();
        QUOLVA_WAIT_FOR(peerOverHttp() == QLatin1String("198.51.100.10"), 10000);
        qInfo("a new connection worked again after %lld ms", recovery.elapsed());
        const Output many =
            inClient({"sh", "-c",
                      "for i in 1 2 3 4 5 6 7 8; do curl -s -m 10 http://198.51.100.10:8080/ & "
                      "done; wait"});
        QCOMPARE(many.out.split(QLatin1Char('\n')).count(QStringLiteral("198.51.100.10")), 8);
        runVoid(helper.stopTunnelHelper());
        QUOLVA_WAIT_FOR(tunnelGone(), 10000);
    }

    // Root runs the forwarder only from a folder chain that no one but root can change: a copy
    // of the helper in a folder that a group or another user may write is refused, before
    // anything is changed.
    void unsafeForwarderFolderRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        QTest::newRow("group-writable") << "chmod g+w" << true;
        QTest::newRow("other-writable") << "chmod o+w" << true;
        QTest::newRow("not owned by root") << "chown nobody" << true;
        // Like /tmp: everyone may add entries, no one but root may swap root's.
        QTest::newRow("sticky, everyone may write") << "chmod 1777" << false;
    }
    void unsafeForwarderFolderRefused() {
        QFETCH(QString, change);
        QFETCH(bool, refused);
        // /run: a folder chain owned by root and writable by no one else, whatever the checkout.
        QTemporaryDir base(QStringLiteral("/run/quolva-test-XXXXXX"));
        QVERIFY(base.isValid());
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther));
        const QString folder = base.filePath(QStringLiteral("Hollrig"));
        QCOMPARE(run(QStringLiteral("cp"), {"-a", QFileInfo(scriptPath()).absolutePath(), folder}).code, 0);
        const QString script = folder + QStringLiteral("/quolva-tun.sh");
        const QString before = routes();
        const auto startsAndStops = [&] {
            QProcess safe;
            safe.start(QStringLiteral("ip"), helperCommand(script));
            QUOLVA_WAIT_FOR(safe.canReadLine() || safe.state() == QProcess::NotRunning, 15000);
            QCOMPARE(QString::fromUtf8(safe.readLine()).trimmed(), QStringLiteral("READY"));
            safe.closeWriteChannel();
            QVERIFY(safe.waitForFinished(10000));
            QUOLVA_WAIT_FOR(tunnelGone(), 10000);
        };
        startsAndStops();
        if (QTest::currentTestFailed())
            return;
        QStringList command = change.split(QLatin1Char(' '));
        const QString tool = command.takeFirst();
        QCOMPARE(run(tool, command << folder).code, 0);
        if (!refused) {
            startsAndStops();
            return;
        }
        const Output o = run(QStringLiteral("ip"), helperCommand(script));
        QCOMPARE(o.code, 1);
        QCOMPARE(o.err.split(QLatin1Char('\n')).last(),
                 QStringLiteral("quolva-tun: the forwarder's folder must be owned by root and writable by "
                                "no one else: ") +
                     folder);
        QCOMPARE(routes(), before);
    }

    // Arguments are checked before anything is changed.
    void badArgumentsChangeNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port") << QStringList{"up", "1", "99999", "tunnel"} << "invalid SOCKS port: 99999";
        QTest::newRow("pid") << QStringList{"up", "1x", "10809", "tunnel"} << "invalid process id: 1x";
        QTest::newRow("mode") << QStringList{"up", "1", "10809", "all"} << "invalid DNS mode: all";
        QTest::newRow("address") << QStringList{"up", "1", "10809", "tunnel", "1.2.3.4;reboot"}
                                 << "invalid server address: 1.2.3.4;reboot";
        QTest::newRow("padded") << QStringList{"up", "1", "10809", "tunnel", "010.0.0.1"}
                                << "invalid server address: 010.0.0.1";
    }
    void badArgumentsChangeNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const QString before = routes();
        const Output o = inClient(QStringList{scriptPath()} + args);
        QCOMPARE(o.code, 1);
        QCOMPARE(o.err.split(QLatin1Char('\n')).last(), QStringLiteral("quolva-tun: ") + reason);
        QCOMPARE(routes(), before);
    }
};

QTEST_GUILESS_MAIN(TunnelNetnsTest)
#include "tst_tunnel_netns.moc"
