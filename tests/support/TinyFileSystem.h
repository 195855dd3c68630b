#pragma once

// A tmpfs of a few KiB mounted over a folder for one test, as a disk that fills up;
// needs root, so mounted() may be false. Unmounted when it goes.

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace quolva::test {

class TinyFileSystem {
public:
    explicit TinyFileSystem(const QString& path, int kib) : m_path(path) {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TinyFileSystem() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace quolva::test
