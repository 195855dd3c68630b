#pragma once

// The fake desktop tools (tests/support/fake-tools: pkexec, sudo, gsettings, ...): where they
// are, and the log they append one line to per run (the tool's name and each argument,
// separated by tabs).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace quolva::test {

inline QString fakeToolsFolder() {
    return qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/support/fake-tools");
}

// From now on the fake tools log to `path`.
inline void logFakeToolsTo(const QString& path) {
    qputenv("QUOLVA_FAKE_TOOLS_LOG", QFile::encodeName(path));
}

// The lines logged so far; none when nothing ran.
inline QStringList fakeToolLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace quolva::test
