#pragma once

// Writing a test's own files: fixtures, and scripts that stand in for programs.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace quolva::test {

// Writes the file `name` in dir afresh and returns its path; made executable on request.
// A file that cannot be written stops the test.
inline QString writeTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content,
                             bool executable = false) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    file.close();
    if (executable)
        ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

} // namespace quolva::test
