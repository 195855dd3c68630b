// The desktop proxy through fake gsettings, kwriteconfig6/5 and dbus-send put
// first on PATH: which commands run, with which arguments, and when the
// unsupported-desktop line is logged.

#include "ExecutableLookup.h"
#include "SystemProxy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;

namespace {

// The ports of these two endpoints come back in the expected tool lines and in kUnsupported, so
// they have to change together.
const QString kHttp = QStringLiteral("http://127.0.0.1:10810");
const QString kSocks = QStringLiteral("socks5://127.0.0.1:10809");

// Builds one line as the fake gsettings logs it: tool name and arguments joined by tabs.
// gnome("org.example", "key", "1") gives "gsettings", "set", "org.example", "key" and "1" with
// tabs between them.
QString gnome(const QString& schema, const QString& key, const QString& value) {
    return QStringLiteral("gsettings\tset\t%1\t%2\t%3").arg(schema, key, value);
}

// The lines are compared as one list, so their order counts: hosts and ports first, the mode last,
// which means the proxy is switched on once its addresses are in place. Strings carry single
// quotes, as gsettings values are GVariant text; the port is a bare number.
QStringList gnomeSet(const QString& httpPort = QStringLiteral("10810"),
                     const QString& socksPort = QStringLiteral("10809")) {
    return {
        gnome(QStringLiteral("org.gnome.system.proxy.http"), QStringLiteral("host"),
              QStringLiteral("'127.0.0.1'")),
        gnome(QStringLiteral("org.gnome.system.proxy.http"), QStringLiteral("port"), httpPort),
        gnome(QStringLiteral("org.gnome.system.proxy.https"), QStringLiteral("host"),
              QStringLiteral("'127.0.0.1'")),
        gnome(QStringLiteral("org.gnome.system.proxy.https"), QStringLiteral("port"), httpPort),
        gnome(QStringLiteral("org.gnome.system.proxy.socks"), QStringLiteral("host"),
              QStringLiteral("'127.0.0.1'")),
        gnome(QStringLiteral("org.gnome.system.proxy.socks"), QStringLiteral("port"), socksPort),
        gnome(QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode"), QStringLiteral("'manual'"))};
}

// Clearing changes the mode alone and leaves the hosts and ports as they were written.
QString gnomeClear() {
    return gnome(QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode"), QStringLiteral("'none'"));
}

// The group name "Proxy Settings" holds a blank but is a single argument, which the tabs around it
// make visible.
QString kde(const QString& tool, const QString& key, const QString& value) {
    return QStringLiteral("%1\t--file\tkioslaverc\t--group\tProxy Settings\t--key\t%2\t%3")
        .arg(tool, key, value);
}

QStringList kdeSet(const QString& tool) {
    return {kde(tool, QStringLiteral("httpProxy"), QStringLiteral("http://127.0.0.1 10810")),
            kde(tool, QStringLiteral("httpsProxy"), QStringLiteral("http://127.0.0.1 10810")),
            kde(tool, QStringLiteral("socksProxy"), QStringLiteral("socks://127.0.0.1 10809")),
            kde(tool, QStringLiteral("ProxyType"), QStringLiteral("1"))};
}

// Expected after the KDE writes when dbus-send is present. It ends in "string:" because the
// signal's one argument is an empty string.
const QString kReload = QStringLiteral(
    "dbus-send\t--type=signal\t/KIO/Scheduler\torg.kde.KIO.Scheduler.reparseSlaveConfiguration\tstring:");

const QString kUnsupported = QStringLiteral("Set system proxy failed: unsupported desktop. Set HTTP proxy "
                                            "127.0.0.1:10810 or SOCKS5 127.0.0.1:10809 manually.");

} // namespace

// Each case fills a folder with links to fake tools, calls the proxy code and compares two
// records: the commands the fakes wrote to m_logFile and the lines the code under test passed to
// its log callback.
class SystemProxyTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tools; // the fake tools of one case, first on PATH
    QString m_logFile;
    // PATH as it was before the fakes' folder was put in front, restored at the end.
    QByteArray m_path;
    QStringList m_logLines;

    // Only the chosen fakes are there: PATH has them first, and the lookup
    // refuses anything found elsewhere, so the machine's own gsettings never runs.
    void provide(const QStringList& tools) {
        // The folder is emptied first, so tools of an earlier case do not linger and QFile::link
        // does not meet an existing name, on which it would fail.
        QDir(m_tools).removeRecursively();
        QVERIFY(QDir().mkpath(m_tools));
        const QString source =
            qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/support/fake-tools/");
        for (const QString& tool : tools)
            QVERIFY(QFile::link(source + tool, m_tools + QLatin1Char('/') + tool));
    }

    // No log file means that no tool ran, and gives an empty list. The newline at the end of the
    // log leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and the last is
    // removed.
    QStringList toolLines() const {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Both records are emptied before the call, so what a test reads afterwards belongs to this
    // one call. The callback may hold this because waitFor returns after the call has finished.
    void apply(const QString& http, const QString& socks) {
        QFile::remove(m_logFile);
        m_logLines.clear();
        QCoro::waitFor(applySystemProxy(http, socks, [this](const QString& line) { m_logLines << line; }));
    }

private Q_SLOTS:
    void initTestCase() {
        m_tools = m_dir.filePath(QStringLiteral("bin"));
        m_logFile = m_dir.filePath(QStringLiteral("tools.log"));
        m_path = qgetenv("PATH");
        // The folder does not exist yet. PATH is set once, and provide changes what is found
        // behind it.
        qputenv("PATH", (m_tools + QLatin1Char(':')).toUtf8() + m_path);
        qputenv("QUOLVA_FAKE_TOOLS_LOG", m_logFile.toUtf8());
        const QString tools = m_tools;
        setSystemProxyToolLookup([tools](const QString& name) -> std::optional<QString> {
            const auto found = findExecutable(name);
            // A hit outside the fakes' folder counts as no tool at all. The slash keeps a
            // neighbour such as "bin2" from matching "bin".
            if (found && found->startsWith(tools + QLatin1Char('/')))
                return found;
            return std::nullopt;
        });
    }

    void cleanupTestCase() {
        setSystemProxyToolLookup({});
        qputenv("PATH", m_path);
    }

    // Runs after each row, also after one that failed, so a forced gsettings failure does not
    // carry over to the next.
    void cleanup() {
        qunsetenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY");
        qunsetenv("QUOLVA_FAKE_GSETTINGS_EXIT");
    }

    // failKey names the gsettings key whose write the fake refuses, empty for none. setLines and
    // clearLines are the commands expected from a set and the clear after it; log is what the set
    // reports.
    void setAndClear_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("failKey");
        QTest::addColumn<QStringList>("setLines");
        QTest::addColumn<QStringList>("clearLines");
        QTest::addColumn<QStringList>("log");

        const QStringList all{"gsettings", "kwriteconfig6", "kwriteconfig5", "dbus-send"};
        // The desktop value is a colon-separated list in which GNOME is one entry. The KDE tools
        // are on offer too, yet none of them may run.
        QTest::newRow("GNOME") << "ubuntu:GNOME" << all << "" << gnomeSet() << QStringList{gnomeClear()}
                               << QStringList{};
        QTest::newRow("KDE without gsettings")
            << "KDE" << QStringList{"kwriteconfig6", "dbus-send"} << ""
            << (kdeSet("kwriteconfig6") << kReload)
            << QStringList{kde("kwriteconfig6", "ProxyType", "0"), kReload} << QStringList{};
        // A lower-case desktop name is recognised, the older kwriteconfig5 steps in when 6 is
        // absent, and a missing dbus-send just leaves out the reload.
        QTest::newRow("KDE with kwriteconfig5 only, no dbus-send")
            << "kde" << QStringList{"kwriteconfig5"} << "" << kdeSet("kwriteconfig5")
            << QStringList{kde("kwriteconfig5", "ProxyType", "0")} << QStringList{};
        // On KDE with gsettings present both desktops are written, GNOME first, and kwriteconfig6
        // is preferred over 5.
        QTest::newRow("both desktops")
            << "KDE" << all << "" << (gnomeSet() + kdeSet("kwriteconfig6") << kReload)
            << QStringList{gnomeClear(), kde("kwriteconfig6", "ProxyType", "0"), kReload} << QStringList{};
        // With no kwriteconfig the GNOME result decides, and its mode write is refused, so the
        // line is logged. The reload is not sent either, although dbus-send is there.
        QTest::newRow("KDE without kwriteconfig: GNOME decides")
            << "KDE" << QStringList{"gsettings", "dbus-send"} << "mode" << gnomeSet()
            << QStringList{gnomeClear()} << QStringList{kUnsupported};
        // The refused write still shows in the list, since the fake logs the call and then fails.
        // The KDE writes succeed, so nothing is reported.
        QTest::newRow("KDE overrides a failed GNOME mode write")
            << "KDE" << all << "mode" << (gnomeSet() + kdeSet("kwriteconfig6") << kReload)
            << QStringList{gnomeClear(), kde("kwriteconfig6", "ProxyType", "0"), kReload} << QStringList{};
        QTest::newRow("GNOME mode write fails") << "GNOME" << all << "mode" << gnomeSet()
                                                << QStringList{gnomeClear()} << QStringList{kUnsupported};
        // Refused port writes do not count as a failure; the mode write is the one that decides.
        QTest::newRow("GNOME other write fails unnoticed")
            << "GNOME" << all << "port" << gnomeSet() << QStringList{gnomeClear()} << QStringList{};
        // kwriteconfig6 is installed but stays unused, because the desktop is not KDE.
        QTest::newRow("unsupported desktop") << "XFCE" << QStringList{"kwriteconfig6", "dbus-send"} << ""
                                             << QStringList{} << QStringList{} << QStringList{kUnsupported};
        QTest::newRow("no desktop at all")
            << "" << QStringList{} << "" << QStringList{} << QStringList{} << QStringList{kUnsupported};
    }
    void setAndClear() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, tools);
        QFETCH(QString, failKey);
        QFETCH(QStringList, setLines);
        QFETCH(QStringList, clearLines);
        QFETCH(QStringList, log);
        provide(tools);
        // The empty row removes the variable, so the case of no desktop being announced at all is
        // what gets tested.
        if (desktop.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        if (!failKey.isEmpty())
            qputenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY", failKey.toUtf8());

        apply(kHttp, kSocks);
        QCOMPARE(toolLines(), setLines);
        QCOMPARE(m_logLines, log);

        // Clearing writes only the mode and never logs a failure.
        apply(QString(), QString());
        QCOMPARE(toolLines(), clearLines);
        // failKey still applies here, so in the "mode" rows this clear is refused as well and must
        // stay silent all the same.
        QVERIFY(m_logLines.isEmpty());
    }

    void clearSystemProxyIsApplyOfNothing() {
        provide({"gsettings"});
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        QFile::remove(m_logFile);
        QCoro::waitFor(clearSystemProxy());
        QCOMPARE(toolLines(), QStringList{gnomeClear()});
    }

    // A run that ends with the desktop still pointing at its core (killed, its session
    // gone, a clear the desktop refused) leaves it to the next start to clear.
    void proxyLeftSetIsClearedAtTheNextStart_data() {
        // The first three columns script the earlier run. leftSet tells whether it leaves work for
        // the next start, and refusedAtTheStart makes the desktop refuse that work once.
        QTest::addColumn<bool>("set");
        QTest::addColumn<bool>("clearedInTheRun");
        QTest::addColumn<bool>("clearRefused");
        QTest::addColumn<bool>("leftSet");
        QTest::addColumn<bool>("refusedAtTheStart");
        QTest::newRow("run ended while set") << true << false << false << true << false;
        QTest::newRow("cleared before the end") << true << true << false << false << false;
        // The run did try to clear, but the mode write was refused, so the desktop still points at
        // the proxy and the next start has to try again.
        QTest::newRow("clear refused by the desktop") << true << true << true << true << false;
        QTest::newRow("never set") << false << false << false << false << false;
        QTest::newRow("refused at the next start too") << true << false << false << true << true;
    }
    void proxyLeftSetIsClearedAtTheNextStart() {
        QFETCH(bool, set);
        QFETCH(bool, clearedInTheRun);
        QFETCH(bool, clearRefused);
        QFETCH(bool, leftSet);
        QFETCH(bool, refusedAtTheStart);
        provide({"gsettings"});
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // A note left by an earlier row would make "never set" look like a proxy that was left
        // behind.
        QFile::remove(desktopProxyNotePath());
        if (set)
            apply(kHttp, kSocks);
        if (clearedInTheRun) {
            if (clearRefused)
                qputenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY", "mode");
            apply(QString(), QString());
            // The refusal covers this one clear and must not reach the start below, which has a
            // column of its own for that.
            qunsetenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY");
        }

        // The next start.
        QFile::remove(m_logFile);
        if (refusedAtTheStart)
            qputenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY", "mode");
        // True means that this start really cleared something. Row one expects true; the last row
        // has work to do but is refused, so it expects false.
        QCOMPARE(QCoro::waitFor(clearDesktopProxyLeftSet()), leftSet && !refusedAtTheStart);
        qunsetenv("QUOLVA_FAKE_GSETTINGS_FAIL_KEY");
        // A refused attempt is logged too, so the expected line depends on leftSet alone.
        QCOMPARE(toolLines(), leftSet ? QStringList{gnomeClear()} : QStringList{});
        // A clear refused at a start is tried again at the one after it.
        if (refusedAtTheStart) {
            QFile::remove(m_logFile);
            QVERIFY(QCoro::waitFor(clearDesktopProxyLeftSet()));
            QCOMPARE(toolLines(), QStringList{gnomeClear()});
        }
        // Once cleared, the start after it has nothing to do.
        QFile::remove(m_logFile);
        QVERIFY(!QCoro::waitFor(clearDesktopProxyLeftSet()));
        QVERIFY(toolLines().isEmpty());
    }

    void endpointsTakeHostAndPort() {
        provide({"gsettings", "kwriteconfig6"});
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        apply(QStringLiteral("http://127.0.0.1:20002"), QStringLiteral("socks5://127.0.0.1:20001"));
        const QStringList lines = toolLines();
        // The seven GNOME lines take places 0 to 6, so the KDE ones start at 7: httpProxy at 7,
        // httpsProxy at 8, socksProxy at 9.
        QCOMPARE(lines.mid(0, 7), gnomeSet(QStringLiteral("20002"), QStringLiteral("20001")));
        QCOMPARE(lines.value(7), kde("kwriteconfig6", "httpProxy", "http://127.0.0.1 20002"));
        QCOMPARE(lines.value(9), kde("kwriteconfig6", "socksProxy", "socks://127.0.0.1 20001"));
    }

    // One endpoint of each row is valid. The rows cover a port that is not a number, an IPv6
    // bracket left open and an address without a scheme.
    void endpointThatDoesNotParseDoesNothing_data() {
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("socks");
        QTest::newRow("bad http") << "http://127.0.0.1:port" << kSocks;
        QTest::newRow("bad socks") << kHttp << "socks5://[::1:10809";
        QTest::newRow("no scheme") << "127.0.0.1 10810" << kSocks;
    }
    void endpointThatDoesNotParseDoesNothing() {
        QFETCH(QString, http);
        QFETCH(QString, socks);
        provide({"gsettings", "kwriteconfig6", "dbus-send"});
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        apply(http, socks);
        // Nothing may be written even for the valid endpoint, so both have to be parsed before the
        // first tool runs. It is not logged as an unsupported desktop either.
        QVERIFY(toolLines().isEmpty());
        QVERIFY(m_logLines.isEmpty());
    }

    void toolThatCannotStartFailsTheCall() {
        provide({});
        // The lookup takes this file although it cannot be executed, so the trouble shows when the
        // process is started, and the error names the full path.
        QFile broken(m_tools + QStringLiteral("/gsettings"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a program");
        broken.close(); // not executable
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // An exception of the awaited task is rethrown at co_await, so it is caught inside the
        // coroutine and its text returned; an empty result would mean that nothing was thrown. The
        // lambda captures nothing, so the coroutine does not depend on the closure's lifetime.
        const QString error = QCoro::waitFor([]() -> QCoro::Task<QString> {
            try {
                co_await applySystemProxy(kHttp, kSocks);
            } catch (const std::exception& e) {
                co_return QString::fromUtf8(e.what());
            }
            co_return QString();
        }());
        QVERIFY2(error.startsWith(QStringLiteral("Cannot start ") + m_tools + QStringLiteral("/gsettings")),
                 qPrintable(error));
    }

    void gsettingsSetReportsTheExitCode() {
        provide({"gsettings"});
        QFile::remove(m_logFile);
        QVERIFY(QCoro::waitFor(
            gsettingsSet(QStringLiteral("org.example"), QStringLiteral("key"), QStringLiteral("1"))));
        // A non-zero exit turns the result into false but does not throw, unlike a tool that
        // cannot be started.
        qputenv("QUOLVA_FAKE_GSETTINGS_EXIT", "4");
        QVERIFY(!QCoro::waitFor(
            gsettingsSet(QStringLiteral("org.example"), QStringLiteral("key"), QStringLiteral("2"))));
        QCOMPARE(toolLines(), (QStringList{QStringLiteral("gsettings\tset\torg.example\tkey\t1"),
                                           QStringLiteral("gsettings\tset\torg.example\tkey\t2")}));
        // With no gsettings to be found the answer is a plain false as well.
        provide({});
        QVERIFY(!QCoro::waitFor(
            gsettingsSet(QStringLiteral("org.example"), QStringLiteral("key"), QStringLiteral("3"))));
    }

    void executableSearchOrder() {
        // PATH entries first (each once, empty ones skipped), then the system folders.
        QTemporaryDir a;
        QTemporaryDir b;
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(a.filePath(QStringLiteral("tool"))).open(QIODevice::WriteOnly);
        QFile(b.filePath(QStringLiteral("tool"))).open(QIODevice::WriteOnly);
        const QByteArray saved = qgetenv("PATH");
        // The leading colons make empty entries that must be skipped. Folder b stands before a, so
        // its copy has to win whatever order the files were made in.
        qputenv("PATH", ("::" + b.path() + ":" + a.path()).toUtf8());
        QCOMPARE(findExecutable(QStringLiteral("tool")),
                 std::optional<QString>(b.filePath(QStringLiteral("tool"))));
        // The one PATH entry does not exist, so sh must come from the system folders, and an
        // unknown name must give nullopt.
        qputenv("PATH", "/nonexistent");
        QCOMPARE(findExecutable(QStringLiteral("sh")), std::optional<QString>(QStringLiteral("/usr/bin/sh")));
        QCOMPARE(findExecutable(QStringLiteral("no-such-tool-here")), std::nullopt);
        qunsetenv("PATH");
        QVERIFY(findExecutable(QStringLiteral("sh")).has_value());
        // Put back because the fakes' folder is part of the saved value and the class's lookup
        // relies on it.
        qputenv("PATH", saved);
    }
};

QTEST_GUILESS_MAIN(SystemProxyTest)
#include "tst_system_proxy.moc"
