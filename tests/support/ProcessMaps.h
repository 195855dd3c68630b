#pragma once

// What this process has mapped: the files named in /proc/self/maps.

#include <QByteArray>
#include <QFile>
#include <optional>

namespace quolva::test {

// The text of /proc/self/maps; nothing when it cannot be read.
inline std::optional<QByteArray> processMaps() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    return maps.readAll();
}

// Whether a mapping names `part` (a library's or a file's name). Unreadable maps give
// `ifUnreadable`: the answer under which the caller's check fails.
inline bool isMapped(const QByteArray& part, bool ifUnreadable) {
    const std::optional<QByteArray> maps = processMaps();
    return maps ? maps->contains(part) : ifUnreadable;
}

} // namespace quolva::test
