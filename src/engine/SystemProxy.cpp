/*
 * Writes the desktop's proxy settings by running its command-line tools, one awaited after
 * another. applySystemProxy does both jobs: two endpoints set the proxy, two empty texts clear it.
 * A note file is written before the first setting and removed after a clear that gsettings did not
 * refuse, so finding it at start tells clearDesktopProxyLeftSet that a clear is due. The tool
 * lookup is shared by the whole process.
 */
#include "SystemProxy.h"

#include "PlatformStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace quolva {

namespace {

ToolLookup& toolLookup() {
    static ToolLookup lookup;
    return lookup;
}

std::optional<QString> findTool(const QString& name) {
    return toolLookup() ? toolLookup()(name) : findExecutable(name);
}

struct Endpoint {
    QString host;
    int port = 0;
};

std::optional<Endpoint> parseEndpoint(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    int defaultPort = 0;
    if (url.scheme() == QLatin1String("http"))
        defaultPort = 80;
    else if (url.scheme() == QLatin1String("https"))
        defaultPort = 443;
    return Endpoint{url.host(), url.port(defaultPort)};
}

QString quoted(const QString& text) {
    // gsettings reads values in GVariant text form, where a string stands in quotes; ports are
    // passed as bare integers.
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QCoro::Task<bool> gsettingsSetWith(QString program, QString schema, QString key, QString value) {
    // Arguments are built outside the awaited expression: g++ 12 cannot keep a
    // braced list alive across a suspension.
    const QStringList arguments{QStringLiteral("set"), schema, key, value};
    const ToolResult result = co_await runTool(program, arguments);
    co_return result.exitCode == 0;
}

// Kept while the desktop points at this app: a run that ends before it clears the
// proxy (killed, its session gone) leaves the note for the next start.
void noteProxySet(const QString& httpEndpoint, const QString& socksEndpoint) {
    const QString path = desktopProxyNotePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only at commit, so a run killed while writing does not leave
    // half a note.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((httpEndpoint + QLatin1Char(' ') + socksEndpoint + QLatin1Char('\n')).toUtf8());
    file.commit();
}

QCoro::Task<> kdeWrite(QString program, QString key, QString value) {
    const QStringList arguments{QStringLiteral("--file"),
                                QStringLiteral("kioslaverc"),
                                QStringLiteral("--group"),
                                QStringLiteral("Proxy Settings"),
                                QStringLiteral("--key"),
                                key,
                                value};
    co_await runTool(program, arguments);
}

} // namespace

QString desktopProxyNotePath() {
    const QFileInfo store(PlatformStore::defaultFilePath());
    return store.dir().filePath(QStringLiteral("desktop-proxy-set"));
}

void setSystemProxyToolLookup(ToolLookup lookup) {
    toolLookup() = std::move(lookup);
}

QCoro::Task<bool> gsettingsSet(QString schema, QString key, QString value) {
    const auto program = findTool(QStringLiteral("gsettings"));
    if (!program)
        co_return false;
    const bool applied = co_await gsettingsSetWith(*program, schema, key, value);
    co_return applied;
}

QCoro::Task<> applySystemProxy(QString httpEndpoint, QString socksEndpoint, EngineLog log) {
    // False also when just one endpoint is given; the call then clears.
    const bool setting = !httpEndpoint.isEmpty() && !socksEndpoint.isEmpty();
    Endpoint http;
    Endpoint socks;
    if (setting) {
        const auto parsedHttp = parseEndpoint(httpEndpoint);
        const auto parsedSocks = parseEndpoint(socksEndpoint);
        // Leaves before the note and the first tool, so unreadable endpoints change nothing on the
        // desktop.
        if (!parsedHttp || !parsedSocks)
            co_return;
        http = *parsedHttp;
        socks = *parsedSocks;
        noteProxySet(httpEndpoint, socksEndpoint);
    }

    bool success = false;
    bool clearRefused = false;
    if (const auto gsettings = findTool(QStringLiteral("gsettings"))) {
        if (setting) {
            const QString httpHost = quoted(http.host);
            const QString httpPort = QString::number(http.port);
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.http"),
                                      QStringLiteral("host"), httpHost);
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.http"),
                                      QStringLiteral("port"), httpPort);
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.https"),
                                      QStringLiteral("host"), httpHost);
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.https"),
                                      QStringLiteral("port"), httpPort);
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.socks"),
                                      QStringLiteral("host"), quoted(socks.host));
            co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy.socks"),
                                      QStringLiteral("port"), QString::number(socks.port));
        }
        // Written last, so that the desktop switches to manual only after the hosts and ports are
        // in place. This result alone decides success; those of the writes above are not looked
        // at.
        success = co_await gsettingsSetWith(*gsettings, QStringLiteral("org.gnome.system.proxy"),
                                            QStringLiteral("mode"),
                                            setting ? QStringLiteral("'manual'") : QStringLiteral("'none'"));
        // True only when gsettings was found and its switch to 'none' failed. Without gsettings a
        // clear counts as not refused.
        clearRefused = !setting && !success;
    }

    // The variable can hold a list such as ubuntu:GNOME, hence the search for a part of it instead
    // of a comparison.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    auto kwriteconfig = findTool(QStringLiteral("kwriteconfig6"));
    if (!kwriteconfig)
        kwriteconfig = findTool(QStringLiteral("kwriteconfig5"));
    if (desktop.contains(QLatin1String("KDE")) && kwriteconfig) {
        if (setting) {
            const QString httpValue =
                QStringLiteral("http://") + http.host + QLatin1Char(' ') + QString::number(http.port);
            co_await kdeWrite(*kwriteconfig, QStringLiteral("httpProxy"), httpValue);
            co_await kdeWrite(*kwriteconfig, QStringLiteral("httpsProxy"), httpValue);
            co_await kdeWrite(*kwriteconfig, QStringLiteral("socksProxy"),
                              QStringLiteral("socks://") + socks.host + QLatin1Char(' ') +
                                  QString::number(socks.port));
        }
        // Follows the addresses for the same reason as the mode above. On a clear only this switch
        // changes, and the addresses stay in the file.
        co_await kdeWrite(*kwriteconfig, QStringLiteral("ProxyType"),
                          setting ? QStringLiteral("1") : QStringLiteral("0"));
        // Running KDE programs hold their proxy configuration in memory and need this signal to
        // read it again. Without dbus-send the written file still counts as success.
        if (const auto dbusSend = findTool(QStringLiteral("dbus-send"))) {
            const QStringList arguments{QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
                                        QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"),
                                        QStringLiteral("string:")};
            co_await runTool(*dbusSend, arguments);
        }
        // Replaces a failed gsettings result, so nothing is logged in this case. clearRefused
        // stays as it was: a clear that gsettings refused keeps the note here too.
        success = true;
    }

    // A refused clear keeps the note: the next start tries again.
    if (!setting && !clearRefused)
        QFile::remove(desktopProxyNotePath());

    if (setting && !success && log) {
        log(QStringLiteral(
                "Set system proxy failed: unsupported desktop. Set HTTP proxy %1:%2 or SOCKS5 %3:%4 "
                "manually.")
                .arg(http.host)
                .arg(http.port)
                .arg(socks.host)
                .arg(socks.port));
    }
}

QCoro::Task<> clearSystemProxy() {
    co_await applySystemProxy(QString(), QString());
}

QCoro::Task<bool> clearDesktopProxyLeftSet() {
    if (!QFile::exists(desktopProxyNotePath()))
        co_return false;
    // A found tool that cannot be started throws. The exception leaves applySystemProxy before the
    // note is removed, so the next start tries again.
    try {
        co_await clearSystemProxy();
    } catch (const std::exception& error) {
        qWarning("quolva: the desktop proxy left set could not be cleared: %s", error.what());
        co_return false;
    }
    // A clear the desktop refused keeps the note: the start after this one tries again.
    const bool cleared = !QFile::exists(desktopProxyNotePath());
    if (!cleared)
        qWarning("quolva: the desktop refused to clear the proxy that an earlier run left set");
    co_return cleared;
}

} // namespace quolva
