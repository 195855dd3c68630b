#pragma once

// Points the desktop's own proxy settings at the core's local inbounds and
// resets them: GNOME through gsettings, KDE through kwriteconfig6 (or 5) and a
// reload signal through dbus-send. Tools run as child processes with an
// argument list, never through a shell.

#include "ExecutableLookup.h"
#include "ToolRunner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

using EngineLog = std::function<void(const QString&)>;

// Where the desktop tools are looked up: findExecutable, unless a test puts
// another lookup in its place (an empty one restores findExecutable).
void setSystemProxyToolLookup(ToolLookup lookup);

// gsettings set <schema> <key> <value>; true when it exits with 0. False when
// gsettings is not installed.
QCoro::Task<bool> gsettingsSet(QString schema, QString key, QString value);

// Sets the desktop proxy to the endpoints ("http://127.0.0.1:<port>" and
// "socks5://127.0.0.1:<port>"); two empty texts clear it. When nothing could be
// set, says so through `log`. Throws only when a found tool cannot be started.
QCoro::Task<> applySystemProxy(QString httpEndpoint, QString socksEndpoint, EngineLog log = {});
QCoro::Task<> clearSystemProxy();

// The file that says the desktop proxy points at this app: written before a setting,
// removed by a clear that the desktop did not refuse. It sits beside the preference
// store.
QString desktopProxyNotePath();

// At start, before anything connects: when an earlier run ended with the desktop
// proxy still set, clears it. True when there was one and it is cleared now; one the
// desktop refused to clear is left for the next start.
QCoro::Task<bool> clearDesktopProxyLeftSet();

} // namespace quolva
