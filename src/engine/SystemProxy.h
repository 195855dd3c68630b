#pragma once

// Points the desktop's own proxy settings at the core's local inbounds and
// resets them: GNOME through gsettings, KDE through kwriteconfig6 (or 5) and a
// reload signal through dbus-send. Tools run as child processes with an
// argument list, never through a shell.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

using EngineLog = std::function<void(const QString&)>;

struct ToolResult {
    int exitCode = -1; // -1 when the tool crashed or was ended after its time limit
    QByteArray standardOutput;
};

// Runs a program with its arguments and waits for it to end, at most `limit`;
// a tool still running then is killed. Throws std::runtime_error when the
// program cannot be started.
QCoro::Task<ToolResult> runTool(QString program, QStringList arguments,
                                std::chrono::milliseconds limit = std::chrono::seconds(15));

// Where the desktop tools are looked up: findExecutable, unless a test puts
// another lookup in its place (an empty one restores findExecutable).
using ToolLookup = std::function<std::optional<QString>(const QString& name)>;
void setSystemProxyToolLookup(ToolLookup lookup);

// gsettings set <schema> <key> <value>; true when it exits with 0. False when
// gsettings is not installed.
QCoro::Task<bool> gsettingsSet(QString schema, QString key, QString value);

// Sets the desktop proxy to the endpoints ("http://127.0.0.1:<port>" and
// "socks5://127.0.0.1:<port>"); two empty texts clear it. When nothing could be
// set, says so through `log`. Throws only when a found tool cannot be started.
QCoro::Task<> applySystemProxy(QString httpEndpoint, QString socksEndpoint, EngineLog log = {});
QCoro::Task<> clearSystemProxy();

} // namespace quolva
