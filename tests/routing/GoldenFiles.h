#pragma once

// Expected documents under tests/routing/golden/, written by hand.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <utility>
#include <vector>

namespace quolva::testing {

inline QString goldenPath(const QString& name) {
    QString root = qEnvironmentVariable("QUOLVA_SOURCE_DIR");
#ifdef QUOLVA_TEST_SOURCE_DIR
    if (root.isEmpty())
        root = QStringLiteral(QUOLVA_TEST_SOURCE_DIR);
#endif
    return root + QStringLiteral("/tests/routing/golden/") + name;
}

inline QByteArray readGolden(const QString& name) {
    QFile file(goldenPath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing expected file %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Non-empty lines that are not comments.
inline QStringList goldenLines(const QString& name) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(readGolden(name)).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines.append(line);
    }
    return lines;
}

// node-links.txt: "<expected file> <link>" per line.
inline std::vector<std::pair<QString, QString>> goldenNodeLinks() {
    std::vector<std::pair<QString, QString>> cases;
    for (const QString& line : goldenLines(QStringLiteral("node-links.txt"))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        cases.emplace_back(line.left(space), line.mid(space + 1));
    }
    return cases;
}

} // namespace quolva::testing
